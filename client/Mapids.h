// Fixed control ids of the e-map's forms, for drivers that find their parts.
#pragma once

namespace mapids {
// The settings dialog.
constexpr int kSetList = 0x0760;
constexpr int kSetBrowse = 0x0761;
constexpr int kSetEdit = 0x0762;
constexpr int kSetConfirm = 0x0763;
constexpr int kSetCancel = 0x0764;
// The marker editor.
constexpr int kEditMap = 0x0768;       // the panel holding the picture and the markers
constexpr int kEditPicture = 0x0769;
constexpr int kEditStatus = 0x076A;
constexpr int kEditConfirm = 0x076B;
constexpr int kEditCancel = 0x076C;
constexpr int kEditHeading = 0x076D;
constexpr int kEditScroll = 0x076E;
// The channel password prompt.
constexpr int kPromptPassword = 0x0770;
constexpr int kPromptOk = 0x0771;
// The view.
constexpr int kViewMap = 0x0774;
constexpr int kViewPicture = 0x0775;
constexpr int kViewHeading = 0x0776;
constexpr int kViewReturn = 0x0777;
constexpr int kViewClose = 0x0778;
constexpr int kViewScroll = 0x0779;
// Markers take kMarker + their index in the element.
constexpr int kMarker = 0x0780;
}  // namespace mapids
