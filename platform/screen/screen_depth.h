#pragma once

#include <optional>

#include <QString>

namespace dedurovaz {

// The window and the full-screen show draw 32-bit pixels and let Qt's
// backing store convert them to the screen's format, which Qt does for
// true-colour screens of 15 bits and more. On a screen of fewer bits (an
// 8-bit PseudoColor X screen, a grey scale) the backing store has no paint
// engine: the style's first paint crashes, and every frame warns. This
// names such a primary screen in the one line the program ends with, or
// gives nothing when the screen will do (or there is none yet).
std::optional<QString> unsupportedScreen();

// The fewest bits a pixel of a screen the program draws on may have.
inline constexpr int kLeastScreenDepth = 15;

} // namespace dedurovaz
