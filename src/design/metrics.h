// Spacing and corner-radius tokens beside the colours: the distances the design uses, in
// points (device-independent pixels). Widgets take their margins, gaps and radii from here
// rather than from literals.
#pragma once

namespace PlazaSpacing {
inline constexpr int hairline = 1;
inline constexpr int xxs = 2;
inline constexpr int xs = 4;
inline constexpr int s = 6;
inline constexpr int m = 8;
inline constexpr int l = 12;
inline constexpr int xl = 16;
inline constexpr int xxl = 20;
inline constexpr int page = 24;      // page and sheet padding
inline constexpr int pageWide = 28;  // padding of full pages (placeholders, boards)
}  // namespace PlazaSpacing

namespace PlazaRadius {
inline constexpr int small = 6;    // chips, small buttons
inline constexpr int field = 7;    // text fields, the search field
inline constexpr int control = 8;  // buttons, rows
inline constexpr int popover = 10; // floating panels
inline constexpr int card = 12;    // cards
inline constexpr int sheet = 18;   // the sign-in card, sheets
}  // namespace PlazaRadius

namespace PlazaSize {
inline constexpr int rowHeight = 28;     // list rows
inline constexpr int controlHeight = 26; // small controls, the search field
inline constexpr int headerHeight = 52;  // the workspace header
}  // namespace PlazaSize
