// The widget tree inside the application: window messages reach a button
// through the input queue and the manager, and the frame paints the tree into
// the display's surface-backed screen image and presents it.
#include <string>
#include <vector>

#include "kavo/app/AppTestSupport.h"
#include "kavo/graphics/DDImage.h"
#include "kavo/graphics/DDInterface.h"
#include "kavo/widgets/ButtonWidget.h"
#include "platform/DirectDraw.h"
#include "platform/Messages.h"

namespace {

using namespace platform;

class Listener : public Kavo::ButtonListener {
public:
    std::vector<std::string> events;
    void OnButtonPressCount(int id, int count) override {
        events.push_back("press " + std::to_string(id) + " n" + std::to_string(count));
    }
    void OnButtonClick(int id) override { events.push_back("click " + std::to_string(id)); }
};

class AppWidgets : public kavo_test::ScriptedPlatformTest {
protected:
    kavo_test::TestApp app;
    void SetUp() override {
        app.useRealDisplay = true;
        kavo_test::initApp(app);
        app.inMainLoop = true;
        app.messageQueue.clear();
    }
    void Send(std::uint32_t message, WParam w, int x, int y) {
        app.HandleWindowMessage(app.mainWindow, message, w, MAKELPARAM(x, y));
    }
    // Draws frames until one is presented (the scheduler may hold one back).
    bool PresentOneFrame() {
        const int before = scripted::presented_frames();
        for (int i = 0; i < 10 && scripted::presented_frames() == before; ++i) {
            app.DrawFrame();
            scripted::advance_ms(20);
        }
        return scripted::presented_frames() > before;
    }
};

TEST_F(AppWidgets, ScriptedClickReachesTheButtonAndTheFramePaintsIt) {
    ASSERT_NE(app.display, nullptr);
    auto* screen = dynamic_cast<Kavo::DDImage*>(app.widgetManager->mScreenImage);
    ASSERT_NE(screen, nullptr) << "the widgets paint into the display's surface-backed screen image";
    EXPECT_EQ(screen, app.display->ScreenImage());

    Listener listener;
    Kavo::ButtonWidget button(42, &listener);
    button.Resize(100, 100, 80, 20);
    button.SetColor(Kavo::ButtonWidget::COLOR_FACE, Kavo::Color(0xC8, 0x28, 0x28));
    app.widgetManager->AttachChild(&button);

    Send(WM_MOUSEMOVE, 0, 140, 110);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 140, 110);
    Send(WM_LBUTTONUP, 0, 140, 110);
    app.DispatchQueuedMessages(false);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"press 42 n1", "click 42"}));

    ASSERT_TRUE(PresentOneFrame());
    int w = 0, h = 0;
    const std::vector<std::uint32_t> frame = scripted::last_presented_frame(&w, &h);
    ASSERT_EQ(static_cast<int>(frame.size()), w * h);
    ASSERT_GE(w, 800);
    ASSERT_GE(h, 600);
    // Opaque fills go straight into the 32-bit surface, each channel c as c * 255 / 256.
    EXPECT_EQ(frame[static_cast<std::size_t>(110) * w + 140] & 0xFFFFFFu, 0xC72727u) << "the button's face";
    EXPECT_EQ(frame[static_cast<std::size_t>(300) * w + 400] & 0xFFFFFFu, 0x1F2F47u) << "the widget below it";

    // Nothing dirty: the paint draws nothing.
    EXPECT_FALSE(app.widgetManager->PaintDirtyWidgets());
    app.widgetManager->DetachChild(&button);
}

}  // namespace
