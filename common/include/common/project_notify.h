#pragma once
// The window message that announces changes of the edited project, and its codes (wParam);
// lParam carries the data named beside each code.

#include <cstdint>

inline constexpr std::uint32_t WM_PROJECT_NOTIFY = 0x0400 + 1000;  // WM_USER + 1000 = 2024

inline constexpr int PFN_PROJECT_RESET = 1;             // 0
inline constexpr int PFN_PROJECT_LOADED = 2;            // 0; once at the end of every PFLoad
inline constexpr int PFN_ELEMENT_CHANGED = 10;          // element
inline constexpr int PFN_ELEMENT_INSERTED = 11;         // element
inline constexpr int PFN_ELEMENT_DELETED = 12;          // the deleted element's former handle, not usable
inline constexpr int PFN_EXPORT_SETTINGS_CHANGED = 13;  // the project's ExportSettings*
inline constexpr int PFN_SELECTION_CHANGED = 14;        // (event lParam << 16) | (event wParam & 0xFFFF)
inline constexpr int PFN_TRANSITION_CHANGED = 15;       // element
inline constexpr int PFN_CLIP_DOUBLECLK = 16;           // element under the double-click, or 0
inline constexpr int PFN_CLIP_CLICK = 17;               // element
inline constexpr int PFN_CLIPS_LOAD_PROGRESS = 18;      // percent
inline constexpr int PFN_CLIPS_ADDED = 19;              // index of the first element added to layer 0
inline constexpr int PFN_OVER_CLIP_COUNT = 20;          // the storyline event's value
inline constexpr int PFN_ELEMENT_REMOVING = 21;         // element
inline constexpr int PFN_INSERT_IMAGES = 22;            // InsertImagesRequest*, valid during the message only
inline constexpr int PFN_BKGND_MUSIC_CHANGED = 23;      // 0
inline constexpr int PFN_IMAGE_CHANGED = 24;            // element
inline constexpr int PFN_TITLE_CHANGED = 25;            // 0, or the project's ExportSettings*
inline constexpr int PFN_INTEREST_TEXT_CHANGED = 27;    // element
inline constexpr int PFN_DUBBING_CHANGED = 28;          // element
