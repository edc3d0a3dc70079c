// CMapMove: the stage-map screen. A 640 x 384 map picture, a marker that zooms in and springs at
// the current stage's place on the map, and the stage's title written under it. It reads the map
// file ".\dat\map.txt" (one stage per line: order, map x, map y, stage ID) and keeps a per-stage
// flag list that it can load and save. The game flow never enters it.
#pragma once

#include <string>
#include <vector>

#include "direct3d.h"
#include "directdraw.h"
#include "graphics/Sprite.h"
#include "win32.h"

class CMapMove {
 public:
  enum { STATE_RUNNING = 0, STATE_FINISHED = 1 };
  // One line of the map file.
  struct Stage {
    int nOrder;  // read and kept; nothing reads it
    int nX;      // map x of the stage
    int nY;      // map y of the stage (screen rows)
    int nId;     // stage template whose title is shown
  };

  CMapMove();
  virtual ~CMapMove();
  CMapMove(const CMapMove&) = delete;
  CMapMove& operator=(const CMapMove&) = delete;

  // The scene manager's load step for this screen: it loads nothing. 1.
  int Setup(LPDIRECT3DDEVICE7 device) { return 1; }
  // Reads the map file and the map pictures; zeroed flags, the first stage, state 0. 0 when the
  // map file cannot be read.
  int Load(LPDIRECT3DDEVICE7 device);
  // Appends the stages of a map file; a place outside the 640 x 384 map picture is brought to its
  // nearest point and reported once. 0 when it cannot be opened.
  int ReadMapFile(const char* path);
  // Reads the flags from a file of whitespace-separated numbers: the plain file on disk at the
  // game path (no archive, and never a folder, FIFO or device). The flags are replaced only when
  // the file opens and reads without an error, and flags the file lacks are 0. 0 otherwise.
  int LoadFlags(const char* path);
  // Writes the flags, each followed by a space, to a new file renamed onto the game path (never
  // through a link there, nor into another folder when the path's is missing). 0 when the file
  // cannot be written; the old file is then as it was.
  int SaveFlags(const char* path);
  // Sets flag i (ignored outside the list).
  void SetFlag(int i);
  int GetFlag(int i) const;
  // The current stage's index, or -1 when there is none.
  int GetStageNum() const;
  int GetSelected() const { return m_nSelected; }
  // State 0 (called when a stage starts).
  void Reset() { m_nState = STATE_RUNNING; }
  void Release();
  // Looks up the current stage's title (the control step of the map-move state).
  void LoadStageTitle();
  // Blits the map and writes the stage title onto the back surface (draw pass). 1.
  int Draw(LPDIRECTDRAWSURFACE7 back);
  // Zooms the marker (update pass) and draws it at the stage's place inside the 3D scene. 1.
  int Execute(LPDIRECT3DDEVICE7 device);
  // One step of the marker's zoom: it shrinks ever faster to 0.55 and bounces there.
  void Zoom();

  int GetState() const { return m_nState; }
  // Nothing in the game finishes the screen: tests set its state directly.
  void SetStateForTesting(int state) { m_nState = state; }
  void SetStageNum(int i) { m_nStageNum = i; }
  int GetMaxStageNum() const { return m_nMaxStageNum; }
  const Stage* GetStage(int i) const;
  const std::string& GetTitle() const { return m_strTitle; }
  float GetScale() const { return m_fScale; }
  LPDIRECTDRAWSURFACE7 GetMapSurface() const { return m_lpMap; }

  // Reads "order x y id" from a line: four decimal integers in the int range, separated by blanks;
  // anything after the fourth is ignored. False for anything else.
  static bool ParseMapLine(const char* line, Stage* out);

  static const char* const kMapFile;
  static const char* const kMapPicture;
  static const char* const kMarkerPicture;

 private:
  int m_nState = STATE_RUNNING;
  std::vector<Stage*> m_stages;
  int* m_pFlags = nullptr;
  LPDIRECTDRAWSURFACE7 m_lpMap = nullptr;
  CSprite m_sprite;
  float m_fScale = 1.0f;
  float m_fZoomSpeed = 0.0f;
  int m_nStageNum = 0;
  int m_nMaxStageNum = 0;
  int m_nSelected = -1;
  std::string m_strTitle;
};
