#include "engine/physics/BulletShape.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace eng::physics_detail {

namespace {

// Bullet keeps a box's or cylinder's margin inside its outer size, so a margin larger than
// the shape itself turns it inside out: a 2 cm board cannot have the default 4 cm margin.
template <class T>
T* withFittingMargin(std::unique_ptr<T> shape, float smallestHalf, ShapeStore& store) {
    shape->setMargin(std::min(shape->getMargin(), 0.2f * smallestHalf));
    T* raw = shape.get();
    store.push_back(std::move(shape));
    return raw;
}

btCollisionShape* build(const Shape& s, ShapeStore& store, bool inCompound) {
    switch (s.kind) {
        case Shape::Kind::Sphere:
            store.push_back(std::make_unique<btSphereShape>(s.size.x));
            return store.back().get();
        case Shape::Kind::Box:
            return withFittingMargin(std::make_unique<btBoxShape>(toBt(s.size)),
                                     std::min({s.size.x, s.size.y, s.size.z}), store);
        case Shape::Kind::Cylinder:
            return withFittingMargin(
                std::make_unique<btCylinderShape>(btVector3(s.size.x, s.size.y / 2, s.size.x)),
                std::min(s.size.x, s.size.y / 2), store);
        case Shape::Kind::Capsule:
            store.push_back(std::make_unique<btCapsuleShape>(s.size.x, s.size.y));
            return store.back().get();
        case Shape::Kind::Plane:
            ENG_ERROR_RETURN_IF(
                inCompound, nullptr,
                "Shape: a plane cannot be part of a compound; the part is left out");
            store.push_back(std::make_unique<btStaticPlaneShape>(toBt(s.size), s.planeOffset));
            return store.back().get();
        case Shape::Kind::Compound: {
            // The AABB tree pays off only for many parts (a rim of a few dozen capsules).
            auto compound = std::make_unique<btCompoundShape>(s.parts.size() > 8);
            for (const ShapePart& part : s.parts)
                if (btCollisionShape* child = build(part.shape, store, true))
                    compound->addChildShape(toBt(part.position, part.rotation), child);
            ENG_ERROR_RETURN_IF(
                compound->getNumChildShapes() == 0, nullptr,
                "Shape: a compound needs at least one part; the collider has no body");
            store.push_back(std::move(compound));
            return store.back().get();
        }
    }
    return nullptr;
}

}  // namespace

btCollisionShape* buildShape(const Shape& shape, ShapeStore& store) {
    store.clear();
    btCollisionShape* root = build(shape, store, false);
    if (!root) store.clear();
    return root;
}

btCollisionAlgorithm* Dispatcher::findAlgorithm(const btCollisionObjectWrapper* a,
                                                const btCollisionObjectWrapper* b,
                                                btPersistentManifold* shared,
                                                ebtDispatcherQueryType query) {
    const bool trigger = !a->getCollisionObject()->hasContactResponse() ||
                         !b->getCollisionObject()->hasContactResponse();
    if (query == BT_CONTACT_POINT_ALGORITHMS && trigger) {
        const int ta = a->getCollisionShape()->getShapeType();
        const int tb = b->getCollisionShape()->getShapeType();
        btCollisionAlgorithmConstructionInfo info(this, 0);
        info.m_manifold = shared;
        if (ta == SPHERE_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE)
            return sphereBox_.CreateCollisionAlgorithm(info, a, b);
        if (ta == BOX_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE)
            return boxSphere_.CreateCollisionAlgorithm(info, a, b);
    }
    return btCollisionDispatcher::findAlgorithm(a, b, shared, query);
}

}  // namespace eng::physics_detail
