// A layer of retained UI: the canvas object and everything below it are drawn over the 3D
// scene and the immediate-mode GUI. A higher sort order draws on top (and takes touches
// first); equal orders keep the order of the objects in the scene. A canvas inside another
// canvas is part of the outer one: its own sort order then does not count.
#pragma once

#include "engine/core/Component.h"

namespace eng {

class GameObject;

class Canvas : public Component {
  public:
    int sortOrder() const { return sortOrder_; }
    void setSortOrder(int order) { sortOrder_ = order; }

    // The UI's touch and typing pass runs from here, once per frame, in the update phase:
    // buttons call their operations there, before routines resume.
    void update() override;

    // The nearest canvas of the object or its ancestors (a banner finds the panel it sits in).
    static Canvas* of(const GameObject& object);

  private:
    int sortOrder_ = 0;
};

}  // namespace eng
