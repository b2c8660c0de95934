// The Trivex library as the scene code sees it: one pointer per export.
//
// The application binds them by name when it loads libtrivex.so; tests and
// tools fill them with the directly linked functions (trivex_direct.h). The
// core never links the library itself.
#pragma once

#include "trivex/trivex.h"

namespace zelto {

struct TrivexCalls {
  OPEN3DSFILE_t OPEN3DSFILE = nullptr;
  WRITE3DSHEADER_t WRITE3DSHEADER = nullptr;
  WRITE3DSMATERIAL_t WRITE3DSMATERIAL = nullptr;
  WRITE3DSMESH_t WRITE3DSMESH = nullptr;
  WRITE3DSOMNILIGHT_t WRITE3DSOMNILIGHT = nullptr;
  WRITE3DSSPOTLIGHT_t WRITE3DSSPOTLIGHT = nullptr;
  WRITE3DSCOLOR_t WRITE3DSCOLOR = nullptr;
  WRITE3DSBITMAP_t WRITE3DSBITMAP = nullptr;
  CLOSE3DSFILE_t CLOSE3DSFILE = nullptr;
  READMESHSIZE_t READMESHSIZE = nullptr;
  LOADBYTE_t LOADBYTE = nullptr;
  LOADMATERIAL_t LOADMATERIAL = nullptr;
  GETVERSIONNUMBER_t GETVERSIONNUMBER = nullptr;

  // The calls an export makes are all bound.
  bool CanExport() const {
    return OPEN3DSFILE && WRITE3DSHEADER && WRITE3DSMESH && WRITE3DSSPOTLIGHT && CLOSE3DSFILE;
  }
};

}  // namespace zelto
