#pragma once
// Window handles and messages in the manner the system's libraries talk to their callers.
//
// A window here is a handle with a procedure, owned by the thread that created it. SendMessage
// calls the procedure at once on the calling thread. PostMessage queues the message to the
// owner thread's loop; a message whose window is destroyed before it is dispatched is dropped.
// Handles are never reused, so a stale handle is simply unknown.

#include <chrono>
#include <cstdint>
#include <functional>

struct HWND__;
using HWND = HWND__*;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

namespace platform {

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// The data of a WM_COPYDATA message (lParam points to it during SendMessage).
struct COPYDATASTRUCT {
  std::uintptr_t dwData;
  std::uint32_t cbData;
  void* lpData;
};

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Creates a window owned by the calling thread. The procedure is called for every message sent
// or dispatched to it until DestroyWindow.
HWND CreateMessageWindow(WindowProc procedure);
// Destroys a window; messages still queued for it are dropped. False for an unknown handle.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);

// Calls the window's procedure on the calling thread and returns its result; 0 for an unknown
// window.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message to the loop of the window's owner thread. False for an unknown or destroyed
// window, or when its thread has ended.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT to the calling thread's own loop.
void PostQuitMessage(int exitCode);

// The calling thread's queue. GetMessage waits for a message and returns false for WM_QUIT;
// PeekMessage takes one without waiting; WaitMessage waits up to a time-out for one to arrive.
bool GetMessage(MSG& message);
bool PeekMessage(MSG& message);
bool WaitMessage(std::chrono::milliseconds timeout);
// Hands a message to its window's procedure; a message for a window that no longer exists is
// dropped (result 0).
LRESULT DispatchMessage(const MSG& message);

// The headless loop: dispatches messages until WM_QUIT and returns its exit code.
int RunMessageLoop();
// Dispatches every message already queued on the calling thread, without waiting. Returns false
// when it met WM_QUIT (which it leaves consumed).
bool ProcessPendingMessages();

// Lets a GUI toolkit's own loop serve the calling thread's queue: wake is called, from whichever
// thread posts, after each message is queued to this thread. Pass an empty function to remove.
void SetQueueWakeHandler(std::function<void()> wake);

}  // namespace platform
