/*
 * Draws and drives push buttons. ButtonWidget paints either a bevelled frame from its six-entry
 * colour table or its images, and its Update ticks fade the over image in and out through
 * mOverAlpha. It reports enter, leave, hover, press, click and held ticks to an optional
 * ButtonListener. ScrollbuttonWidget paints a grey bevel with a four-row arrow, and DialogButton
 * paints nine-patch pieces of one component image. All three read the same shared state, mIsDown,
 * mIsOver and mDisabled, that the mouse handlers and Widget maintain.
 */
#include "kavo/widgets/ButtonWidget.h"

#include "kavo/graphics/Font.h"
#include "kavo/graphics/Graphics.h"
#include "kavo/graphics/Image.h"
#include "kavo/widgets/WidgetManager.h"

namespace Kavo {
namespace {

// Entries are read by the COLOR_ indices through TableColor; LoadColors copies exactly six, so
// each table needs six.
const Color kButtonColors[6] = {Color(0, 0, 0),       Color(0, 0, 0),       Color(0, 0, 0),
                                Color(255, 255, 255), Color(132, 132, 132), Color(212, 212, 212)};
const Color kDialogButtonColors[6] = {Color(255, 255, 255), Color(255, 255, 255), Color(0, 0, 0),
                                      Color(255, 255, 255), Color(132, 132, 132), Color(212, 212, 212)};

// Copies six entries into the widget's current colours; the source must hold at least that many.
void LoadColors(Widget* w, const Color* colors) {
    w->mColors.assign(colors, colors + 6);
}

// White with alpha overAlpha * 255, truncated, so 0.5 gives 127; with image tinting on, the over
// image is drawn at that opacity.
Color FadeTint(double overAlpha) { return Color(255, 255, 255, static_cast<int>(overAlpha * 255)); }

}  // namespace

// --- listener defaults ------------------------------------------------------------

void ButtonListener::OnButtonPressCount(int id, int) { OnButtonPress(id); }
// The remaining hooks do nothing. OnButtonPressCount forwards to OnButtonPress without the count,
// so a listener that overrides only OnButtonPress still hears presses.
void ButtonListener::OnButtonPress(int) {}
void ButtonListener::OnButtonClick(int) {}
void ButtonListener::OnButtonHeldTick(int) {}
void ButtonListener::OnButtonEnter(int) {}
void ButtonListener::OnButtonLeave(int) {}
void ButtonListener::OnButtonHover(int, int, int) {}

// --- ButtonWidget ------------------------------------------------------------------

ButtonWidget::ButtonWidget(int id, ButtonListener* listener)
    : mId(id), mListener(listener), mDefaults(kButtonColors) {
    // mColors holds the current colours, and mDefaults points at the same table so TableColor has
    // a fallback per index.
    LoadColors(this, kButtonColors);
    mTranslucent = true;
}

// The button owns mFont: it is either made by LabelFont or cloned in SetFont, and freed here.
ButtonWidget::~ButtonWidget() { delete mFont; }

// Asks GetColor for the index, passing mDefaults' entry at that index as the fallback; the index
// must stay below six.
Color ButtonWidget::TableColor(int index) { return GetColor(index, mDefaults[index]); }

// The font is made once, and only when a label exists; after that, other points or charset
// arguments are ignored. With no label and no font it returns null, and Draw then skips the label.
Font* ButtonWidget::LabelFont(int points, int charset) {
    if (mFont == nullptr && !mLabel.empty())
        mFont = MakeWidgetFont(mManager != nullptr ? mManager->mApp : nullptr, "Arial Unicode MS", points, charset);
    return mFont;
}

// Stores a clone, so the caller keeps its own font; null clears the font, and LabelFont makes a
// default one at the next draw.
void ButtonWidget::SetFont(Font* font) {
    delete mFont;
    mFont = font != nullptr ? font->Clone() : nullptr;
}

// The pressed look needs the pointer still over the button, so dragging off while held shows the
// raised state.
bool ButtonWidget::IsButtonDown() { return mIsDown && mIsOver && !mDisabled; }

// A nonzero-width rect is cut from mButtonImage, whatever image is passed; a zero-width rect draws
// the whole of image.
void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const Rect& rect, int x, int y) {
    if (rect.width != 0) {
        if (mButtonImage != nullptr) g->DrawImage(mButtonImage, x, y, rect);
    } else if (image != nullptr) {
        g->DrawImage(image, x, y);
    }
}

// A repaint is requested only when a disabled image is set.
void ButtonWidget::SetInactive(bool inactive) {
    Widget::SetInactive(inactive);
    if (HaveButtonImage(mDisabledImage, mDisabledRect)) Invalidate();
}

void ButtonWidget::Draw(Graphics* g) {
    if (mNoDraw) return;
    Font* font = LabelFont(10, 0);
    if (font != nullptr) g->SetFont(font);
    // mInverted flips the look, so an inverted button appears pressed while it is released.
    const bool shownPressed = IsButtonDown() != mInverted;
    int labelX = 0, labelY = 0;
    if (font != nullptr) {
        const int textWidth = font->TextWidth(mLabel);
        const int ascent = font->Ascent();
        // 0 centres, 1 right-aligns and anything else puts the label at 0; a width of 100 with
        // text 40 wide centres it at 30.
        labelX = mLabelJustify == 0 ? (mWidth - textWidth) / 2 : mLabelJustify == 1 ? mWidth - textWidth : 0;
        // Places the baseline; for height 20 and ascent 12 this gives (20 + 12 - 2 - 1) / 2 = 14.
        labelY = (mHeight + ascent - ascent / 6 - 1) / 2;
    }
    auto drawLabel = [&](int dx, int dy, const Color& color) {
        if (font == nullptr) return;
        g->SetColor(color);
        g->DrawString(mLabel, labelX + dx, labelY + dy);
    };
    const Color labelColor = TableColor(mIsOver ? COLOR_LABEL_OVER : COLOR_LABEL);

    // With no images, the bevel comes from the colour table. Raised draws light top and left, dark
    // bottom and right, with the shadow just inside. Pressed swaps light and dark, puts the shadow
    // top and left, and shifts the label by one. mNoFrame leaves only the label.
    if (mButtonImage == nullptr && mDownImage == nullptr) {
        const int w = mWidth, h = mHeight;
        if (!mNoFrame) {
            g->SetColor(TableColor(COLOR_FACE));
            g->FillRect(0, 0, w, h);
        }
        if (!shownPressed) {
            if (!mNoFrame) {
                g->SetColor(TableColor(COLOR_LIGHT_EDGE));
                g->FillRect(0, 0, w - 1, 1);
                g->FillRect(0, 0, 1, h - 1);
                g->SetColor(TableColor(COLOR_DARK_EDGE));
                g->FillRect(0, h - 1, w, 1);
                g->FillRect(w - 1, 0, 1, h);
                g->SetColor(TableColor(COLOR_INNER_SHADOW));
                g->FillRect(1, h - 2, w - 2, 1);
                g->FillRect(w - 2, 1, 1, h - 2);
            }
            drawLabel(0, 0, labelColor);
        } else {
            if (!mNoFrame) {
                g->SetColor(TableColor(COLOR_DARK_EDGE));
                g->FillRect(0, 0, w - 1, 1);
                g->FillRect(0, 0, 1, h - 1);
                g->SetColor(TableColor(COLOR_LIGHT_EDGE));
                g->FillRect(0, h - 1, w, 1);
                g->FillRect(w - 1, 0, 1, h);
                g->SetColor(TableColor(COLOR_INNER_SHADOW));
                g->FillRect(1, 1, w - 3, 1);
                g->FillRect(1, 1, 1, h - 3);
            }
            drawLabel(1, 1, labelColor);
        }
        return;
    }

    // Falls back from the down image to the over image to the normal one; the last two shift by
    // one pixel so they still look pushed.
    if (shownPressed) {
        if (HaveButtonImage(mDownImage, mDownRect))
            DrawButtonImage(g, mDownImage, mDownRect, 0, 0);
        else if (HaveButtonImage(mOverImage, mOverRect))
            DrawButtonImage(g, mOverImage, mOverRect, 1, 1);
        else
            DrawButtonImage(g, mButtonImage, mNormalRect, 1, 1);
        drawLabel(1, 1, TableColor(COLOR_LABEL_OVER));
        return;
    }
    const bool haveNormal = HaveButtonImage(mButtonImage, mNormalRect);
    const bool haveOver = HaveButtonImage(mOverImage, mOverRect);
    // Precedence: disabled image, fading over image, over image while hovered or held, then
    // normal.
    if (mDisabled && HaveButtonImage(mDisabledImage, mDisabledRect)) {
        DrawButtonImage(g, mDisabledImage, mDisabledRect, 0, 0);
    } else if (mOverAlpha > 0 && haveOver) {
        // Mid-fade, the normal image goes underneath so the translucent over image blends onto it;
        // at full alpha it is skipped.
        if (haveNormal && mOverAlpha < 1) DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
        g->SetTintImages(true);
        g->SetColor(FadeTint(mOverAlpha));
        DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
        g->SetTintImages(false);
    } else if ((mIsOver || mIsDown) && haveOver) {
        DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
    } else if (haveNormal) {
        DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
    }
    drawLabel(0, 0, labelColor);
}

// Runs each tick. While held and over, the listener gets a held tick. Away from the button, alpha
// falls by mFadeOutSpeed to 0, or snaps to 0 without a speed. While over, it rises by mFadeInSpeed
// to 1; a speed of 0.25 reaches 1 in four ticks.
void ButtonWidget::Update() {
    Widget::Update();
    if (mIsDown && mIsOver && mListener != nullptr) mListener->OnButtonHeldTick(mId);
    if (!mIsDown && !mIsOver && mOverAlpha > 0) {
        if (mFadeOutSpeed > 0) {
            mOverAlpha -= mFadeOutSpeed;
            if (mOverAlpha < 0) mOverAlpha = 0;
        } else {
            mOverAlpha = 0;
        }
        Invalidate();
    } else if (mIsOver && mFadeInSpeed > 0 && mOverAlpha < 1) {
        mOverAlpha += mFadeInSpeed;
        if (mOverAlpha > 1) mOverAlpha = 1;
        Invalidate();
    }
}

void ButtonWidget::OnMouseEnter() {
    // Without a fade-in, leftover alpha is dropped so Draw takes the plain over-image path.
    if (mFadeInSpeed == 0 && mOverAlpha > 0) mOverAlpha = 0;
    // Repaints only when hovering changes the look.
    if (mIsDown || HaveButtonImage(mOverImage, mOverRect) || TableColor(COLOR_LABEL_OVER) != TableColor(COLOR_LABEL))
        Invalidate();
    if (mListener != nullptr) mListener->OnButtonEnter(mId);
}

void ButtonWidget::OnMouseLeave() {
    // With a fade-out but alpha at 0 (no fade-in ran), alpha starts at 1 so the fade-out begins
    // from the full over image.
    if (mFadeOutSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    else if (mFadeOutSpeed > 0 && mOverAlpha == 0)
        mOverAlpha = 1;
    if (mIsDown || HaveButtonImage(mOverImage, mOverRect) || TableColor(COLOR_LABEL_OVER) != TableColor(COLOR_LABEL))
        Invalidate();
    if (mListener != nullptr) mListener->OnButtonLeave(mId);
}

void ButtonWidget::OnMouseMove(int x, int y) {
    if (mListener != nullptr) mListener->OnButtonHover(mId, x, y);
}

// The redraw is asked for before the listener hears of the press or click:
// a listener may close what holds the button and delete it on the spot.
void ButtonWidget::OnMouseDown(int, int, int, int clickCount) {
    Invalidate();
    if (mListener != nullptr) mListener->OnButtonPressCount(mId, clickCount);
}

void ButtonWidget::OnMouseUp(int, int, int, int) {
    // A release off the button, without a manager, or while the app lacks focus, gives no click.
    const bool click = mIsOver && mManager != nullptr && mManager->mAppHasFocus;
    Invalidate();
    if (click && mListener != nullptr) mListener->OnButtonClick(mId);
}

// --- ScrollbuttonWidget --------------------------------------------------------------

ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener, int arrowType)
    : ButtonWidget(id, listener), mArrowType(arrowType) {}

void ScrollbuttonWidget::Draw(Graphics* g) {
    const int w = mWidth, h = mHeight;
    // d is 1 when pressed: the frame becomes a flat grey outline and the arrow moves one pixel
    // down and right.
    const int d = IsButtonDown() ? 1 : 0;
    const Color gray(132, 132, 132);
    g->SetColor(Color(212, 212, 212));
    g->FillRect(0, 0, w, h);
    if (d == 1) {
        g->SetColor(gray);
        g->DrawRect(0, 0, w - 1, h - 1);
    } else {
        g->SetColor(Color::White);
        g->FillRect(1, 1, w - 2, 1);
        g->FillRect(1, 1, 1, h - 2);
        g->SetColor(Color::Black);
        g->FillRect(0, h - 1, w, 1);
        g->FillRect(w - 1, 0, 1, h);
        g->SetColor(gray);
        g->FillRect(1, h - 2, w - 2, 1);
        g->FillRect(w - 2, 1, 1, h - 2);
    }
    g->SetColor(mDisabled ? gray : Color::Black);
    // Vertical unless mHorizontal is set or the arrow type is 3 or 4. Rows 0 to 3 are 1, 3, 5 and
    // 7 wide, with the tip toward the arrow's direction; for h = 20 the rows span y 8 to 11.
    if (!mHorizontal && mArrowType != 3 && mArrowType != 4) {
        const bool up = mId == 0 || mArrowType == 1;
        for (int i = 0; i < 4; ++i) {
            const int y = up ? (h - 4) / 2 + i + d : (h - 4) / 2 + 3 - i + d;
            g->FillRect(w / 2 - i + d - 1, y, 2 * i + 1, 1);
        }
    } else {
        const bool left = mId == 0 || mArrowType == 3;
        for (int j = 0; j < 4; ++j) {
            const int x = left ? (w - 4) / 2 + j + d : (w - 4) / 2 + 3 - j + d;
            g->FillRect(x, h / 2 - j + d - 1, 1, 2 * j + 1);
        }
    }
}

// --- DialogButton ----------------------------------------------------------------------

DialogButton::DialogButton(Image* componentImage, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(componentImage) {
    mWantsHandCursor = true;
    // The dialog table serves both as the current colours and as TableColor's fallback.
    LoadColors(this, kDialogButtonColors);
    mDefaults = kDialogButtonColors;
}

void DialogButton::Draw(Graphics* g) {
    if (mNoDraw) return;
    // Without a component image, it draws exactly like a plain button.
    if (mComponentImage == nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    Font* font = LabelFont(12, 1);
    if (font != nullptr) g->SetFont(font);
    const bool down = IsButtonDown();
    const Rect full(0, 0, mWidth, mHeight);
    // With no normal rect, the whole image is one nine-patch with no state variants, and the press
    // offset moves it along with the label.
    if (mNormalRect.width != 0) {
        // A disabled rect counts only with positive width and height.
        if (mDisabled && mDisabledRect.width >= 1 && mDisabledRect.height >= 1) {
            g->DrawNinePatch(mDisabledRect, full, mComponentImage);
        } else if (down) {
            g->DrawNinePatch(mDownRect, full, mComponentImage);
        } else if (mOverAlpha > 0) {
            if (mOverAlpha < 1) g->DrawNinePatch(mNormalRect, full, mComponentImage);
            g->SetTintImages(true);
            g->SetColor(FadeTint(mOverAlpha));
            g->DrawNinePatch(mOverRect, full, mComponentImage);
            g->SetTintImages(false);
        } else {
            g->DrawNinePatch(mIsOver ? mOverRect : mNormalRect, full, mComponentImage);
        }
        if (down) g->Translate(mPressedOffsetX, mPressedOffsetY);
    } else {
        if (down) g->Translate(mPressedOffsetX, mPressedOffsetY);
        g->DrawNinePatch(full, mComponentImage);
    }
    if (font != nullptr) {
        const int ascent = font->Ascent();
        const int x = (mWidth - font->TextWidth(mLabel)) / 2 + mLabelOffsetX;
        // AscentPadding is also taken from the ascent before centring vertically.
        const int y = (mHeight + ascent - font->AscentPadding() - ascent / 6 - 1) / 2 + mLabelOffsetY;
        g->SetColor(TableColor(mIsOver ? COLOR_LABEL_OVER : COLOR_LABEL));
        g->DrawString(mLabel, x, y);
    }
    if (down) g->Translate(-mPressedOffsetX, -mPressedOffsetY);
}

}  // namespace Kavo
