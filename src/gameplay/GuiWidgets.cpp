#include "gameplay/GuiWidgets.h"

#include "engine/core/Engine.h"
#include "engine/gui/Gui.h"

namespace {

float screenW() {
    return static_cast<float>(eng::Engine::instance().screenWidth());
}
float screenH() {
    return static_cast<float>(eng::Engine::instance().screenHeight());
}

eng::TexturePtr loadTexture(const std::string& path) {
    auto* textures = eng::Engine::instance().service<eng::TextureCache>();
    return textures ? textures->load(path) : nullptr;
}

}  // namespace

float ScaleX(float x) {
    return x * screenW() / 480.0f;
}
float ScaleY(float y) {
    return y * screenH() / 800.0f;
}

namespace {
// W / 480 ≤ H / 800, in whole numbers.
bool widthRules(int screenWidth, int screenHeight) {
    return static_cast<long long>(screenWidth) * 800 <= static_cast<long long>(screenHeight) * 480;
}
}  // namespace

float ScaleUniform(float v, int screenWidth, int screenHeight) {
    return widthRules(screenWidth, screenHeight) ? v * static_cast<float>(screenWidth) / 480.0f
                                                 : v * static_cast<float>(screenHeight) / 800.0f;
}
float ScaleUniform(float v) {
    const eng::Engine& e = eng::Engine::instance();
    return ScaleUniform(v, e.screenWidth(), e.screenHeight());
}
int ScaleFont(int n) {
    const eng::Engine& e = eng::Engine::instance();
    return widthRules(e.screenWidth(), e.screenHeight()) ? e.screenWidth() * n / 480
                                                         : e.screenHeight() * n / 800;
}

GuiButton::GuiButton(const std::string& normal, const std::string& pressed, float x, float y,
                     int buttonId)
    : _ButtonNormal(loadTexture(normal)),
      _ButtonPressed(loadTexture(pressed)),
      buttonId_(buttonId) {
    _RectButton.x = ScaleX(x);
    _RectButton.y = ScaleY(y);
    fitToScreen();
}

void GuiButton::fitToScreen() {
    if (_ButtonNormal) {
        const float w = static_cast<float>(_ButtonNormal->width());
        const float h = static_cast<float>(_ButtonNormal->height());
        _RectButton.w = ScaleUniform(w);
        _RectButton.h = w == h ? _RectButton.w : ScaleUniform(h);
    }
}

bool GuiButton::inside(const eng::Rect& r, glm::vec2 p) {
    // The right and bottom edges are excluded, so a touch on the border of two adjoining buttons
    // hits only one.
    return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h;
}

void GuiButton::OnGui() const {
    // A nonzero _ButtonState swaps the looks: the pressed image at rest, the normal one while
    // held.
    const bool normalLook = (_ButtonState == 0 && !_isPressed) || (_ButtonState != 0 && _isPressed);
    if (normalLook) {
        eng::Gui::drawTexture(_RectButton, _ButtonNormal);
    } else if (_ButtonPressed) {
        eng::Gui::drawTexture(_RectButton, _ButtonPressed);
    } else {
        // No held image: the normal one at half the GUI colour's opacity.
        const eng::Color before = eng::Gui::color();
        eng::Gui::setColor({before.r, before.g, before.b, 0.5f});
        eng::Gui::drawTexture(_RectButton, _ButtonNormal);
        eng::Gui::setColor(before);
    }
}

void GuiButton::HandleInput() {
    const eng::Input& input = eng::Engine::instance().input();
    if (input.touchCount() > 0) {
        const eng::Touch& t = input.touch(0);
        // Touches count y from the bottom and the GUI from the top. The value is kept, because a
        // release may be judged after the touch is gone.
        position = {t.position.x, screenH() - t.position.y};
        switch (t.phase) {
            case eng::TouchPhase::Began:
                // Only a touch that begins on the button arms it; sliding onto it does not.
                if (inside(_RectButton, position)) _isPressed = true;
                return;
            case eng::TouchPhase::Ended:
                break;
            default:
                return;
        }
    }
    // Reached when the touch ends and also when there is none, so a lift whose Ended phase was not
    // seen still counts.
    release();
}

void GuiButton::release() {
    if (!_isPressed) return;
    // Sliding off before lifting cancels the press.
    if (inside(_RectButton, position)) pressed_.raise(buttonId_);
    _isPressed = false;
}

CountingClass::CountingClass() : _ScreenWidth(screenW()), _ScreenHeight(screenH()) {
    for (int d = 0; d < 10; ++d) _TextureNumber[d] = loadTexture("counting/" + std::to_string(d));
    const int W = static_cast<int>(_ScreenWidth), H = static_cast<int>(_ScreenHeight);
    if (_TextureNumber[0]) {
        mCountWidth = ScaleUniform(static_cast<float>(_TextureNumber[0]->width()), W, H);
        mCountHeight = ScaleUniform(static_cast<float>(_TextureNumber[0]->height()), W, H);
    }
    mGap = ScaleUniform(1, W, H);
}

std::string CountingClass::ConvertIntToString(int aNumber) {
    std::string s = std::to_string(aNumber);
    // Pads to four digits, 42 to "0042"; longer numbers stay whole.
    if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
    return s;
}

void CountingClass::setTextToTwoDigit(int num) {
    const std::string s = std::to_string(num);
    mText = s.size() == 1 ? "0" + s : s;
}

void CountingClass::OnGUI(float aX, float aY) {
    mXCordinate = aX;
    mYCordinate = aY;
    for (char c : mText) {
        if (c < '0' || c > '9') continue;
        eng::Gui::drawTexture({mXCordinate, aY, mCountWidth, mCountHeight},
                              _TextureNumber[c - '0']);
        mXCordinate += mCountWidth + mGap;
    }
}
