// Conversions between the engine's maths types and Bullet's, the Bullet shapes built from a
// Shape, and the dynamics world. Internal to the physics layer: nothing outside src/engine/physics
// sees Bullet.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Shape.h"

namespace eng::physics_detail {

inline btVector3 toBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline btTransform toBt(const glm::vec3& p, const glm::quat& q) {
    return btTransform(toBt(q), toBt(p));
}
inline glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

// Every shape of one collider, the root last; compound parts must outlive their compound.
using ShapeStore = std::vector<std::unique_ptr<btCollisionShape>>;

// Builds the shape into `store` and answers its root, or null (with a logged reason) when the
// description cannot make a body: an empty compound, or a plane inside a compound.
btCollisionShape* buildShape(const Shape& shape, ShapeStore& store);

// Bullet meets a fast body's sweep twice: it clamps the step at the contact the sweep found,
// and before that it adds the contact ahead as a "predictive" one, which the solver answers
// without restitution by slowing the body to just reach it. The next step then bounces only
// what was left, so a ball dropped from 2 or 5 units regained 15% or 3% of its height instead
// of its restitution squared, depending on where in a step it happened to land. Without the
// predictive contacts the clamp alone stops it at the contact with its speed, and the contact
// of the next step bounces it with the colliders' restitution.
//
// Bullet sweeps every body that moves further than its threshold in a step against the whole
// world, and most of those sweeps, a ball high in the air or rolling across an empty court,
// can meet nothing. A body whose sweep provably meets nothing that answers contacts has it
// switched off for that step: a sweep that meets nothing leaves the step whole, so Bullet
// moves the body just as it would have, and every other sweep runs as before.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // On by default; off sweeps every fast body, to show that skipping changes nothing.
    void setSkipsIdleSweeps(bool on) { skipsIdleSweeps_ = on; }
    long sweepsSkipped() const { return sweepsSkipped_; }

  protected:
    void createPredictiveContacts(btScalar) override {}
    void integrateTransforms(btScalar timeStep) override;

  private:
    // Where a body that answers contacts can be while the step moves the bodies one by one:
    // a plane, or bounds that hold it both where it is and where it is going.
    struct Reach {
        const btCollisionObject* object;
        const btStaticPlaneShape* plane;
        btVector3 low, high;
    };
    void findReaches(btScalar timeStep);
    bool sweepMeetsNothing(const btRigidBody& body, btScalar timeStep) const;
    std::vector<Reach> reaches_;
    std::vector<std::pair<btRigidBody*, btScalar>> switchedOff_;
    bool skipsIdleSweeps_ = true;
    long sweepsSkipped_ = 0;
};

// A trigger only asks whether a body overlaps it, and the floor's trigger holds every ball that
// rolls on the court. Between a sphere and a box trigger the pair takes Bullet's sphere-box
// algorithm, a clamp to the box, instead of the general convex one (GJK), which cost a tenth
// of a game's step. Bodies that answer contacts keep the general algorithm: the solver sees no
// difference.
class Dispatcher final : public btCollisionDispatcher {
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* a,
                                        const btCollisionObjectWrapper* b,
                                        btPersistentManifold* shared,
                                        ebtDispatcherQueryType query) override;

  private:
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox_, boxSphere_ = swapped();
    static btSphereBoxCollisionAlgorithm::CreateFunc swapped() {
        btSphereBoxCollisionAlgorithm::CreateFunc f;
        f.m_swapped = true;
        return f;
    }
};

}  // namespace eng::physics_detail
