#pragma once
// A widget that writes every input and focus call it receives into a shared
// trace, one short line per call ("A enter", "A down 3,4 b0 n1", ...), so a
// test reads the exact order of what the manager delivered.
#include <functional>
#include <string>
#include <vector>

#include "kavo/graphics/Graphics.h"
#include "kavo/widgets/WidgetManager.h"

namespace kavo_test {

using Trace = std::vector<std::string>;

class TraceWidget : public Kavo::Widget {
public:
    TraceWidget(const std::string& name, Trace* trace, int x = 0, int y = 0, int w = 0, int h = 0)
        : name(name), trace(trace) {
        mX = x;
        mY = y;
        mWidth = w;
        mHeight = h;
    }

    std::string name;
    Trace* trace;
    int updates = 0;
    int draws = 0;
    // Runs inside Update, for widgets that change the tree while updated.
    std::function<void()> onUpdate;

    void Log(const std::string& s) {
        if (trace != nullptr) trace->push_back(name + " " + s);
    }
    static std::string P(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    void Update() override {
        Widget::Update();
        ++updates;
        if (trace != nullptr) trace->push_back(name + " update");
        if (onUpdate) onUpdate();
    }
    void Draw(Kavo::Graphics*) override { ++draws; }
    void OnMouseEnter() override { Log("enter"); }
    void OnMouseLeave() override { Log("leave"); }
    void OnMouseMove(int x, int y) override { Log("move " + P(x, y)); }
    void OnMouseDrag(int x, int y) override { Log("drag " + P(x, y)); }
    void OnMouseDown(int x, int y, int button, int count) override {
        Log("down " + P(x, y) + " b" + std::to_string(button) + " n" + std::to_string(count));
    }
    void OnMouseUp(int x, int y, int button, int count) override {
        Log("up " + P(x, y) + " b" + std::to_string(button) + " n" + std::to_string(count));
    }
    using Widget::OnMouseUp;
    void OnMouseWheel(int delta) override { Log("wheel " + std::to_string(delta)); }
    void OnKeyDown(int key) override {
        Log("keydown " + std::to_string(key));
        Widget::OnKeyDown(key);
    }
    void OnKeyUp(int key) override { Log("keyup " + std::to_string(key)); }
    void OnKeyChar(std::uint16_t ch) override { Log("char " + std::to_string(ch)); }
    void OnGotFocus() override {
        Widget::OnGotFocus();
        Log("gotfocus");
    }
    void OnLostFocus() override {
        Widget::OnLostFocus();
        Log("lostfocus");
    }
};

}  // namespace kavo_test
