// The head-up display's immediate-mode widgets, laid out on the 480 x 800 reference screen: a
// touch button that reads the first touch itself, and a digit display. Places scale per axis;
// sizes scale by the smaller of the two ratios, so that on a screen of another shape (a
// desktop window held sideways) a round button stays round and a digit keeps its shape. On a
// screen of the reference's shape both come out as the per-axis rule.
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"

using ButtonPressed = eng::Sink<int>;

// x × W / 480 and y × H / 800 for the running engine's screen.
float ScaleX(float x);
float ScaleY(float y);
// v × the smaller of W / 480 and H / 800 (the width's when they are equal), computed as
// ScaleX or ScaleY computes it: a size, or a distance from an edge, that keeps its shape.
float ScaleUniform(float v);
float ScaleUniform(float v, int screenWidth, int screenHeight);
// A design font size n as whole pixels on this screen: W × n / 480, truncated, or H × n / 800
// on a screen wider than the reference's shape.
int ScaleFont(int n);

class GuiButton {
  public:
    GuiButton(const std::string& normal, const std::string& pressed, float x, float y,
              int buttonId);

    eng::TexturePtr _ButtonNormal;
    eng::TexturePtr _ButtonPressed;

  private:
    eng::Signal<int> pressed_;

  public:
    ButtonPressed ButtonPressedEvent{pressed_};
    int _ButtonState = 0;
    eng::Rect _RectButton;
    bool _isPressed = false;
    glm::vec2 position{0.0f};

    int ButtonId() const { return buttonId_; }
    int ButtonState() const { return _ButtonState; }
    void setButtonState(int s) { _ButtonState = s; }
    float X() const { return _RectButton.x; }
    float Y() const { return _RectButton.y; }
    float Width() const { return _RectButton.w; }
    float Height() const { return _RectButton.h; }
    void setX(float v) { _RectButton.x = v; }
    void setY(float v) { _RectButton.y = v; }
    void setWidth(float v) { _RectButton.w = v; }
    void setHeight(float v) { _RectButton.h = v; }
    float Left() const { return _RectButton.x; }
    float Right() const { return _RectButton.x + _RectButton.w; }
    float Top() const { return _RectButton.y; }
    float Bottom() const { return _RectButton.y + _RectButton.h; }
    glm::vec2 Center() const {
        return {_RectButton.x + _RectButton.w / 2, _RectButton.y + _RectButton.h / 2};
    }
    const eng::Rect& RectButton() const { return _RectButton; }
    void setRectButton(const eng::Rect& r) { _RectButton = r; }

    // Sizes the button to its image on the current screen, by the smaller ratio.
    void fitToScreen();
    // Draws the button; in the owner's GUI pass.
    void OnGui() const;
    // Reads the first touch; a press is a touch that begins and is released inside it.
    void HandleInput();

    // Inside means x ≤ p.x < x + w and y ≤ p.y < y + h.
    static bool inside(const eng::Rect& r, glm::vec2 p);

  private:
    void release();
    int buttonId_;
};

class CountingClass {
  public:
    CountingClass();

    eng::TexturePtr _TextureNumber[10];
    float mCountWidth = 0, mCountHeight = 0;
    float mXCordinate = 0, mYCordinate = 0;
    float _ScreenWidth = 0, _ScreenHeight = 0;
    std::string mText = "0000";
    float mGap = 0;  // the space after each digit: one reference pixel

    float NumberWidth() const { return mCountWidth; }
    float NumberHeight() const { return mCountHeight; }
    float Gap() const { return mGap; }
    void SetText(int aNumber) { mText = ConvertIntToString(aNumber); }
    static std::string ConvertIntToString(int aNumber);
    void setTextToTwoDigit(int num);
    void OnGUI(float aX, float aY);
};
