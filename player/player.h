// The player: its entry, song loading, the sequencer and playback control.
#pragma once

#include "platform/platform.h"
