// The huddle media library (GStreamer WebRTC) is loaded when the first huddle is joined, so the
// media framework stays out of start-up.
#pragma once

#include "huddle/huddle_media.h"

// The back end, or null when the library cannot be loaded on this computer.
HuddleMedia* loadHuddleMedia(QObject* parent, HuddleMediaOptions options = {});
