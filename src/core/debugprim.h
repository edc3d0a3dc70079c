// Debug drawing primitives: circles and lines collected per layer for an overlay. The add
// operations keep nothing and Draw draws nothing, so the overlay stays empty; the frame function
// still clears it every update pass and the stage frame still calls Draw.
#pragma once

#include <vector>

#include "direct3d.h"

class CDebugPrim {
 public:
  enum { LAYER_COUNT = 10, CIRCLE_VERTEX_COUNT = 6, LINE_VERTEX_COUNT = 2 };

  struct Circle {
    D3DVECTOR position;
    D3DCOLOR color;
    float radius;
  };
  struct Line {
    D3DVECTOR start;
    D3DVECTOR end;
    D3DCOLOR color;
  };

  static CDebugPrim* GetInstance();
  static void DestroyInstance();

  virtual ~CDebugPrim();

  void ClearAll();
  // Empties both lists of one layer (0..9; others are ignored).
  void ClearLayer(int layer);

  // layerMask: bit i selects layer i. None of them records anything.
  void AddCircle(DWORD layerMask, const D3DVECTOR& position, D3DCOLOR color, float radius);
  void AddCircle(DWORD layerMask, float x, float y, D3DCOLOR color, float radius);
  void AddLine(DWORD layerMask, const D3DVECTOR& start, const D3DVECTOR& end, D3DCOLOR color);

  // Answers 1 without drawing.
  int Draw(IDirect3DDevice7* device);

  // The lit vertices of one record in screen orientation (y negated): a circle gives its centre
  // and five rim points at 0, 1.57, 3.14, 4.71 and 6.28 radians; a line its two end points.
  static void MakeCircleVertices(const Circle& circle, D3DLVERTEX vertices[CIRCLE_VERTEX_COUNT]);
  static void MakeLineVertices(const Line& line, D3DLVERTEX vertices[LINE_VERTEX_COUNT]);

  // Number of records of a layer (0 for a layer out of range).
  size_t GetCircleCount(int layer) const;
  size_t GetLineCount(int layer) const;

 private:
  CDebugPrim();
  CDebugPrim(const CDebugPrim&) = delete;
  CDebugPrim& operator=(const CDebugPrim&) = delete;

  struct Layer {
    std::vector<Circle> circles;
    std::vector<Line> lines;
  };
  Layer m_layers[LAYER_COUNT];

  static CDebugPrim* s_pInstance;
};
