#pragma once
#include <Qt>

// The key codes the windows' key handlers work with: the platform's virtual-key codes
// (Escape 27, F1 .. F24 112 .. 135, letters and digits as their capitals).
inline constexpr int kVirtualKeyEscape = 27;
inline constexpr int kVirtualKeyF5 = 116;

inline int virtualKey(int qtKey) {
    if (qtKey == Qt::Key_Escape) return kVirtualKeyEscape;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    return 0x10000 + qtKey; // no virtual-key code the handlers act on
}
