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

namespace {

// Room for the sweep's own tolerances: Bullet counts a sweep as touching within a millimetre,
// and shapes carry their margins.
constexpr btScalar kSweepSlack = 0.05f;

// Where the step takes a body's origin if nothing stops it, as Bullet predicts it.
btVector3 endOfStep(const btRigidBody& body, btScalar timeStep) {
    return body.getWorldTransform().getOrigin() + body.getLinearVelocity() * timeStep;
}

// Bounds that hold a sphere of `radius` anywhere on its way from `a` to `b`.
void sweptBounds(const btVector3& a, const btVector3& b, btScalar radius, btVector3& low,
                 btVector3& high) {
    low = a;
    low.setMin(b);
    high = a;
    high.setMax(b);
    low -= btVector3(radius, radius, radius);
    high += btVector3(radius, radius, radius);
}

// A radius about the body's origin that holds its shape however it turns.
btScalar reachAboutOrigin(const btCollisionShape& shape) {
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        return static_cast<const btSphereShape&>(shape).getRadius();
    btVector3 centre;
    btScalar radius;
    shape.getBoundingSphere(centre, radius);
    return centre.length() + radius;
}

}  // namespace

void DynamicsWorld::findReaches(btScalar timeStep) {
    reaches_.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        const btCollisionObject* o = m_collisionObjects[i];
        if (!o->hasContactResponse()) continue;  // a sweep passes through triggers
        const btCollisionShape* shape = o->getCollisionShape();
        Reach r{o, nullptr, {}, {}};
        if (shape->getShapeType() == STATIC_PLANE_PROXYTYPE) {
            r.plane = static_cast<const btStaticPlaneShape*>(shape);
        } else if (const btRigidBody* body = btRigidBody::upcast(o);
                   body && body->isActive() && !body->isStaticOrKinematicObject()) {
            // It moves within this step, before or after the sweeps that meet it: anywhere
            // its shape passes from here to where the step takes it (a sweep that stops it
            // early leaves it on the way).
            sweptBounds(o->getWorldTransform().getOrigin(), endOfStep(*body, timeStep),
                        reachAboutOrigin(*shape), r.low, r.high);
        } else {
            shape->getAabb(o->getWorldTransform(), r.low, r.high);
        }
        reaches_.push_back(r);
    }
}

bool DynamicsWorld::sweepMeetsNothing(const btRigidBody& body, btScalar timeStep) const {
    const btVector3 from = body.getWorldTransform().getOrigin(), end = endOfStep(body, timeStep);
    const btScalar reach = body.getCcdSweptSphereRadius() + kSweepSlack;
    btVector3 low, high;
    sweptBounds(from, end, reach, low, high);
    for (const Reach& r : reaches_) {
        if (r.object == &body) continue;
        if (r.plane) {
            // The sweep's centre runs straight, so its nearest point to the plane is an end.
            const btTransform& t = r.object->getWorldTransform();
            const btVector3 n = t.getBasis() * r.plane->getPlaneNormal();
            const btScalar d = n.dot(t.getOrigin()) + r.plane->getPlaneConstant();
            if (n.dot(from) - d <= reach || n.dot(end) - d <= reach) return false;
        } else if (TestAabbAgainstAabb2(low, high, r.low, r.high)) {
            return false;
        }
    }
    return true;
}

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
    if (!skipsIdleSweeps_) {
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        return;
    }
    findReaches(timeStep);
    switchedOff_.clear();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body->isActive() || body->isStaticOrKinematicObject() ||
            body->getCcdMotionThreshold() == 0)
            continue;
        // A body that moves less than its threshold is not swept anyway.
        const btScalar motion2 = (body->getLinearVelocity() * timeStep).length2();
        if (motion2 <= body->getCcdSquareMotionThreshold() || !sweepMeetsNothing(*body, timeStep))
            continue;
        switchedOff_.emplace_back(body, body->getCcdMotionThreshold());
        ++sweepsSkipped_;
        body->setCcdMotionThreshold(0);
    }
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    for (const auto& [body, threshold] : switchedOff_) body->setCcdMotionThreshold(threshold);
}

}  // namespace eng::physics_detail
