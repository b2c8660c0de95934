// Trivex calls bound to the directly linked library, for tests and tools
// that link the `trivex` target. The application binds by name instead.
#pragma once

#include "scene/trivex_calls.h"

namespace zelto {

inline TrivexCalls DirectTrivexCalls() {
  TrivexCalls calls;
  calls.OPEN3DSFILE = &::OPEN3DSFILE;
  calls.WRITE3DSHEADER = &::WRITE3DSHEADER;
  calls.WRITE3DSMATERIAL = &::WRITE3DSMATERIAL;
  calls.WRITE3DSMESH = &::WRITE3DSMESH;
  calls.WRITE3DSOMNILIGHT = &::WRITE3DSOMNILIGHT;
  calls.WRITE3DSSPOTLIGHT = &::WRITE3DSSPOTLIGHT;
  calls.WRITE3DSCOLOR = &::WRITE3DSCOLOR;
  calls.WRITE3DSBITMAP = &::WRITE3DSBITMAP;
  calls.CLOSE3DSFILE = &::CLOSE3DSFILE;
  calls.READMESHSIZE = &::READMESHSIZE;
  calls.LOADBYTE = &::LOADBYTE;
  calls.LOADMATERIAL = &::LOADMATERIAL;
  calls.GETVERSIONNUMBER = &::GETVERSIONNUMBER;
  return calls;
}

}  // namespace zelto
