#pragma once
// The push-button family: a button with a drawn bevel or state images, the
// scroll bar's arrow button and the dialog's nine-piece button, and the
// listener through which a button reports to its owner.
#include <string>

#include "kavo/widgets/Widget.h"

namespace Kavo {

class Font;
class Image;

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void OnButtonPressCount(int id, int clickCount);
    virtual void OnButtonPress(int id);
    virtual void OnButtonClick(int id);
    virtual void OnButtonHeldTick(int id);
    virtual void OnButtonEnter(int id);
    virtual void OnButtonLeave(int id);
    virtual void OnButtonHover(int id, int x, int y);
};

class ButtonWidget : public Widget {
public:
    enum ColorIndex {
        COLOR_LABEL = 0,
        COLOR_LABEL_OVER = 1,
        COLOR_DARK_EDGE = 2,
        COLOR_LIGHT_EDGE = 3,
        COLOR_INNER_SHADOW = 4,
        COLOR_FACE = 5,
    };

    int mId;
    std::wstring mLabel;
    int mLabelJustify = 0;  // 0 centred, 1 right, else left
    Font* mFont = nullptr;  // owned
    Image* mButtonImage = nullptr;  // not owned; also the sheet the rectangles cut from
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Rect mNormalRect;
    Rect mOverRect;
    Rect mDownRect;
    Rect mDisabledRect;
    bool mInverted = false;
    bool mNoDraw = false;
    bool mNoFrame = false;
    ButtonListener* mListener;  // not owned; null means nobody listens
    double mOverAlpha = 0;
    double mFadeOutSpeed = 0;
    double mFadeInSpeed = 0;

    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetInactive(bool inactive) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseDown(int x, int y, int button, int clickCount) override;
    void OnMouseUp(int x, int y, int button, int clickCount) override;
    using Widget::OnMouseUp;

    virtual void DrawButtonImage(Graphics* g, Image* image, const Rect& rect, int x, int y);
    virtual void SetFont(Font* font);
    virtual bool IsButtonDown();

    static bool HaveButtonImage(const Image* image, const Rect& rect) {
        return image != nullptr || rect.width != 0;
    }

protected:
    // A colour of the table, or the constructor's default when the table is short.
    Color TableColor(int index);
    // Makes the label font on first need; null when the label is empty.
    Font* LabelFont(int points, int charset);
    const Color* mDefaults;
};

class ScrollbuttonWidget : public ButtonWidget {
public:
    bool mHorizontal = false;
    int mArrowType;

    ScrollbuttonWidget(int id, ButtonListener* listener, int arrowType);
    void Draw(Graphics* g) override;
};

class DialogButton : public ButtonWidget {
public:
    Image* mComponentImage;  // not owned; may be null
    int mPressedOffsetX = 1;
    int mPressedOffsetY = 1;
    int mLabelOffsetX = 0;
    int mLabelOffsetY = 0;

    DialogButton(Image* componentImage, int id, ButtonListener* listener);
    void Draw(Graphics* g) override;
};

}  // namespace Kavo
