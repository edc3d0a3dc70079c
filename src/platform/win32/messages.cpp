// The message queue: posted messages, WM_CHAR from TranslateMessage, WM_QUIT last, and the window
// host's events turned into messages before each look at the queue.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform_host.h"
#include "window_table.h"

namespace vz {
namespace {

// A single process-wide queue shared by every thread. The mutex guards all fields, including host.
// posted is notified whenever a message is posted or a quit is requested.
struct Queue {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<MSG> messages;
  bool quit = false;
  int quitCode = 0;
  EventHost* host = nullptr;
};

Queue& TheQueue() {
  // Created on first use and never deleted, so it stays valid even while other statics are being
  // destroyed.
  static Queue* queue = new Queue;
  return *queue;
}

EventHost* Host() {
  // The pointer is copied under the lock and the lock released before the caller uses the host.
  // This matters because host calls may post messages, and Post takes this same non-recursive
  // mutex.
  std::lock_guard<std::mutex> lock(TheQueue().mutex);
  return TheQueue().host;
}

// A filter value of -1 selects only thread messages, which are those posted with a null hwnd.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// hwnd itself or one of its children (a child's parent chain leads to hwnd).
bool BelongsTo(HWND message, HWND filter) {
  if (message == filter) return true;
  if (!message) return false;
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(message);
  // The walk continues only while the entry carries WS_CHILD, so it stops at the first top-level
  // window. This is called from PeekMessageA while the queue mutex is held, so the window mutex is
  // taken inside it.
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == filter) return true;
    w = FindWindowEntry(w->parent);
  }
  return false;
}

bool Matches(const MSG& msg, HWND hwnd, UINT low, UINT high) {
  // When both bounds are 0 there is no range filter. Otherwise the range is inclusive at both
  // ends.
  if (low != 0 || high != 0) {
    if (msg.message < low || msg.message > high) return false;
  }
  if (hwnd == nullptr) return true;
  if (hwnd == kThreadOnly) return msg.hwnd == nullptr;
  return BelongsTo(msg.hwnd, hwnd);
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  // Every posted message is stamped with timeGetTime at post time, and its pt is always {0, 0}.
  msg.time = timeGetTime();
  msg.pt = {0, 0};
  return msg;
}

void Post(const MSG& msg, bool atFront) {
  Queue& q = TheQueue();
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    // The front insert is used by TranslateMessage so that the generated character message is
    // retrieved before older posted messages.
    if (atFront) {
      q.messages.push_front(msg);
    } else {
      q.messages.push_back(msg);
    }
  }
  // Notified after the lock is released, so woken waiters do not immediately block on the mutex.
  q.posted.notify_all();
}

// The character a key types on a US keyboard, or 0.
char CharacterOf(WPARAM vk, bool shift) {
  // Letter virtual-key codes equal uppercase ASCII. For example, 'A' with no shift gives 'a'. Caps
  // Lock is not taken into account.
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') {
    // Indexed by digit, so a shifted '1' gives '!' and a shifted '0' gives ')'.
    static const char shifted[] = ")!@#$%^&*(";
    return shift ? shifted[vk - '0'] : static_cast<char>(vk);
  }
  // Numpad digits ignore shift.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char>('0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
  }
}

}  // namespace

void DiscardWindowMessages(HWND hwnd) {
  Queue& q = TheQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  // Only messages whose hwnd exactly equals the given handle are removed; messages for its child
  // windows stay queued.
  q.messages.erase(std::remove_if(q.messages.begin(), q.messages.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                   q.messages.end());
}

}  // namespace vz

void SetEventHost(EventHost* host) {
  std::lock_guard<std::mutex> lock(vz::TheQueue().mutex);
  vz::TheQueue().host = host;
}

EventHost* GetEventHost() { return vz::Host(); }

BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // These run before the queue lock is taken, so any messages they post are visible to the scan
  // below in the same call.
  vz::PollInstanceRequests();
  if (EventHost* host = vz::Host()) host->PumpEvents();
  vz::Queue& q = vz::TheQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  // The first matching message is returned, and earlier non-matching ones stay queued in their
  // original order.
  for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
    if (!vz::Matches(*it, hWnd, wMsgFilterMin, wMsgFilterMax)) continue;
    *lpMsg = *it;
    // The function returns immediately after erasing, so the invalidated iterator is never used
    // again.
    if (wRemoveMsg & PM_REMOVE) q.messages.erase(it);
    return TRUE;
  }
  // WM_QUIT only once nothing else that the caller asked for waits.
  const bool quitWanted = (wMsgFilterMin == 0 && wMsgFilterMax == 0) ||
                          (WM_QUIT >= wMsgFilterMin && WM_QUIT <= wMsgFilterMax);
  // The quit request is checked only after the queue is scanned, so it comes after everything
  // queued. PM_NOREMOVE leaves the flag set, so WM_QUIT is reported again on the next call.
  if (q.quit && quitWanted) {
    *lpMsg = vz::MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
    if (wRemoveMsg & PM_REMOVE) q.quit = false;
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg || (hWnd && hWnd != vz::kThreadOnly && !IsWindow(hWnd))) {
    SetLastError(lpMsg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  for (;;) {
    if (PeekMessageA(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE)) {
      // WM_QUIT returns FALSE so that the caller's loop ends; every other message returns TRUE.
      return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    }
    WaitMessage();
  }
}

BOOL WaitMessage() {
  // Wait for the host's events, or for a post from another thread.
  if (EventHost* host = vz::Host()) {
    // The wait is capped at 10 ms in both branches. This means posts from other threads, which do
    // not wake the host, are still noticed within about 10 ms.
    host->WaitEvents(10);
  } else {
    vz::Queue& q = vz::TheQueue();
    std::unique_lock<std::mutex> lock(q.mutex);
    // There is a single timed wait with no predicate loop. A timeout or spurious wakeup simply
    // returns, and GetMessageA then peeks again.
    if (q.messages.empty() && !q.quit) q.posted.wait_for(lock, std::chrono::milliseconds(10));
  }
  return TRUE;
}

BOOL TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return FALSE;
  // Shift is read from the live key state when TranslateMessage is called, not from the state when
  // the key went down.
  const bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
  const char c = vz::CharacterOf(lpMsg->wParam, shift);
  if (!c) return FALSE;
  const UINT charMessage = lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // Posted at the front with the key message's hwnd and lParam, so the next peek returns the
  // character message.
  vz::Post(vz::MakeMessage(lpMsg->hwnd, charMessage, static_cast<WPARAM>(static_cast<unsigned char>(c)), lpMsg->lParam),
           true);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* lpMsg) {
  // Thread messages have no window, so they are not dispatched and the call returns 0.
  if (!lpMsg || !lpMsg->hwnd) return 0;
  if (!IsWindow(lpMsg->hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return SendMessageA(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A null hWnd is accepted and queued as a thread message.
  if (hWnd && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  vz::Post(vz::MakeMessage(hWnd, Msg, wParam, lParam), false);
  return TRUE;
}

BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // idThread is not used: there is only one queue, so every thread message goes there with a null
  // hwnd.
  vz::Post(vz::MakeMessage(nullptr, Msg, wParam, lParam), false);
  return TRUE;
}

void PostQuitMessage(int nExitCode) {
  vz::Queue& q = vz::TheQueue();
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    // Nothing is queued here; a repeated call just overwrites the exit code.
    q.quit = true;
    q.quitCode = nExitCode;
  }
  q.posted.notify_all();
}
