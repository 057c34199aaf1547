#pragma once

// The navigation library the facility stands on: natively the library linked into the game, in the
// browser its own WebAssembly module reached through a small script layer (detail/web). Both give
// the same classes, nav::TiledNavMesh and nav::AgentCrowd, with the same contract.
#ifdef WILDACRE_NAV_WEB
#include "platform/navigation/detail/web/WebAgentCrowd.h"
#include "platform/navigation/detail/web/WebNavMesh.h"
#else
#include "platform/navigation/detail/AgentCrowd.h"
#include "platform/navigation/detail/TiledNavMesh.h"
#endif
