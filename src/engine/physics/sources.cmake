# Rigid bodies, colliders, triggers and the 2D angular body, on Bullet.
target_sources(hoops_engine PRIVATE
  physics/AngularBody2D.cpp
  physics/BodyPart.cpp
  physics/BulletShape.cpp
  physics/Collider.cpp
  physics/PhysicsWorld.cpp
  physics/Rigidbody.cpp
  physics/Shape.cpp
)
target_link_libraries(hoops_engine PRIVATE PkgConfig::BULLET)
