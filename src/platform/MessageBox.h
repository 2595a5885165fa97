#pragma once
// System message boxes. The program's boxes are modal SDL message boxes; in
// tests the scripted platform answers from a queue of scripted answers (IDOK
// when the queue is empty) and records every box it was asked to show.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Window;

// Buttons (low four bits).
constexpr std::uint32_t MB_OK = 0x00000000;
constexpr std::uint32_t MB_OKCANCEL = 0x00000001;
constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x00000002;
constexpr std::uint32_t MB_YESNOCANCEL = 0x00000003;
constexpr std::uint32_t MB_YESNO = 0x00000004;
constexpr std::uint32_t MB_RETRYCANCEL = 0x00000005;
// Icons.
constexpr std::uint32_t MB_ICONHAND = 0x00000010;
constexpr std::uint32_t MB_ICONERROR = 0x00000010;
constexpr std::uint32_t MB_ICONQUESTION = 0x00000020;
constexpr std::uint32_t MB_ICONEXCLAMATION = 0x00000030;
constexpr std::uint32_t MB_ICONWARNING = 0x00000030;
constexpr std::uint32_t MB_ICONASTERISK = 0x00000040;
constexpr std::uint32_t MB_ICONINFORMATION = 0x00000040;
// Default button and modality.
constexpr std::uint32_t MB_DEFBUTTON2 = 0x00000100;
constexpr std::uint32_t MB_DEFBUTTON3 = 0x00000200;
constexpr std::uint32_t MB_APPLMODAL = 0x00000000;
constexpr std::uint32_t MB_SYSTEMMODAL = 0x00001000;
constexpr std::uint32_t MB_TASKMODAL = 0x00002000;
constexpr std::uint32_t MB_SETFOREGROUND = 0x00010000;
constexpr std::uint32_t MB_TOPMOST = 0x00040000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a box and returns the pressed button's answer; closing the box answers
// IDCANCEL (IDOK for MB_OK, IDNO for MB_YESNO). 0 when no box could be shown.
// Texts are UTF-8 (narrow) or UTF-16/32 (wide); owner may be null.
int MessageBoxA(Window* owner, const std::string& text, const std::string& caption,
                std::uint32_t type);
int MessageBoxW(Window* owner, const std::wstring& text, const std::wstring& caption,
                std::uint32_t type);

namespace scripted {
struct ShownMessageBox {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  std::uint32_t type = 0;
  bool had_owner = false;
};
void queue_message_box_answer(int answer);
std::vector<ShownMessageBox> shown_message_boxes();
void clear_message_boxes();
}  // namespace scripted

}  // namespace platform
