/*
 * A single CDebugPrim, made lazily by GetInstance and deleted by DestroyInstance (the next
 * GetInstance makes a fresh one), holds ten layers of circle and line lists. The add methods and
 * Draw have empty bodies, so the lists are only ever emptied and the counts stay 0. The vertex
 * builders are static and depend only on the record passed in.
 */
#include "core/debugprim.h"

#include <cmath>

CDebugPrim* CDebugPrim::s_pInstance = nullptr;

CDebugPrim* CDebugPrim::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CDebugPrim();
  return s_pInstance;
}

void CDebugPrim::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CDebugPrim::CDebugPrim() {}

CDebugPrim::~CDebugPrim() {}

void CDebugPrim::ClearAll() {
  for (int layer = 0; layer < LAYER_COUNT; ++layer) ClearLayer(layer);
}

void CDebugPrim::ClearLayer(int layer) {
  // Layers outside 0..9 are ignored rather than indexed.
  if (layer < 0 || layer >= LAYER_COUNT) return;
  m_layers[layer].circles.clear();
  m_layers[layer].lines.clear();
}

// The overlay is switched off: the add operations record nothing.
void CDebugPrim::AddCircle(DWORD layerMask, const D3DVECTOR& position, D3DCOLOR color, float radius) {}

void CDebugPrim::AddCircle(DWORD layerMask, float x, float y, D3DCOLOR color, float radius) {}

void CDebugPrim::AddLine(DWORD layerMask, const D3DVECTOR& start, const D3DVECTOR& end, D3DCOLOR color) {}

int CDebugPrim::Draw(IDirect3DDevice7* device) { return 1; }

namespace {

D3DLVERTEX LitVertex(float x, float y, float z, D3DCOLOR color) {
  // Zero-filling leaves every vertex member other than position and color at 0.
  D3DLVERTEX vertex = {};
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertex.color = color;
  return vertex;
}

}  // namespace

void CDebugPrim::MakeCircleVertices(const Circle& circle, D3DLVERTEX vertices[CIRCLE_VERTEX_COUNT]) {
  // The last angle, 6.28, lands next to the first rim point and closes the outline.
  static const float kRimAngles[CIRCLE_VERTEX_COUNT - 1] = {0.0f, 1.57f, 3.14f, 4.71f, 6.28f};
  const D3DVECTOR& centre = circle.position;
  // The centre comes first, then the five rim points; every y is negated.
  vertices[0] = LitVertex(centre.x, -centre.y, centre.z, circle.color);
  for (int i = 0; i < CIRCLE_VERTEX_COUNT - 1; ++i) {
    const float x = centre.x + circle.radius * std::cos(kRimAngles[i]);
    const float y = centre.y + circle.radius * std::sin(kRimAngles[i]);
    vertices[i + 1] = LitVertex(x, -y, centre.z, circle.color);
  }
}

void CDebugPrim::MakeLineVertices(const Line& line, D3DLVERTEX vertices[LINE_VERTEX_COUNT]) {
  vertices[0] = LitVertex(line.start.x, -line.start.y, line.start.z, line.color);
  vertices[1] = LitVertex(line.end.x, -line.end.y, line.end.z, line.color);
}

size_t CDebugPrim::GetCircleCount(int layer) const {
  return (layer >= 0 && layer < LAYER_COUNT) ? m_layers[layer].circles.size() : 0;
}

size_t CDebugPrim::GetLineCount(int layer) const {
  return (layer >= 0 && layer < LAYER_COUNT) ? m_layers[layer].lines.size() : 0;
}
