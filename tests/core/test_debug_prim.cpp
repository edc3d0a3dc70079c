// Debug drawing primitives and debug-heap checkpoints.
#include <gtest/gtest.h>

#include <cmath>

#include "core/debugprim.h"
#include "core/memorycheck.h"

namespace {

// GetInstance creates the instance on first use and returns that same pointer until
// DestroyInstance. A second destroy with nothing left must do nothing, the next GetInstance builds
// a fresh instance, and the final destroy releases it so the later tests start from a new one.
TEST(DebugPrim, IsOneInstanceUntilDestroyed) {
  CDebugPrim* prim = CDebugPrim::GetInstance();
  ASSERT_NE(prim, nullptr);
  EXPECT_EQ(CDebugPrim::GetInstance(), prim);
  CDebugPrim::DestroyInstance();
  CDebugPrim::DestroyInstance();  // nothing left to delete
  ASSERT_NE(CDebugPrim::GetInstance(), nullptr);
  CDebugPrim::DestroyInstance();
}

// None of these adds keeps anything, whatever layer mask it is given. The loop also probes -1 and
// LAYER_COUNT, one step past each end, and both still count 0. Draw with a null device answers 1,
// and ClearAll and ClearLayer are accepted for valid and invalid layers alike.
TEST(DebugPrim, AddsKeepNothingAndDrawAnswersOne) {
  CDebugPrim* prim = CDebugPrim::GetInstance();
  const D3DVECTOR a = {1.0f, 2.0f, 3.0f};
  const D3DVECTOR b = {4.0f, 5.0f, 6.0f};
  prim->AddCircle(0xFFFFFFFFu, a, 0xFFFF0000u, 8.0f);
  prim->AddCircle(0x3u, 10.0f, 20.0f, 0xFF00FF00u, 4.0f);
  prim->AddLine(0x1u, a, b, 0xFF0000FFu);
  for (int layer = -1; layer <= CDebugPrim::LAYER_COUNT; ++layer) {
    EXPECT_EQ(prim->GetCircleCount(layer), 0u) << layer;
    EXPECT_EQ(prim->GetLineCount(layer), 0u) << layer;
  }
  EXPECT_EQ(prim->Draw(nullptr), 1);
  prim->ClearAll();
  prim->ClearLayer(-1);
  prim->ClearLayer(CDebugPrim::LAYER_COUNT);
  prim->ClearLayer(4);
  EXPECT_EQ(prim->Draw(nullptr), 1);
  CDebugPrim::DestroyInstance();
}

// x and y are compared within 1e-4 because rim points come from sin and cos. z and the color must
// match exactly, and specular, dwReserved, tu and tv must all be zero.
void ExpectVertex(const D3DLVERTEX& v, float x, float y, float z, D3DCOLOR color) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_FLOAT_EQ(v.z, z);
  EXPECT_EQ(v.color, color);
  EXPECT_EQ(v.specular, 0u);
  EXPECT_EQ(v.dwReserved, 0u);
  EXPECT_EQ(v.tu, 0.0f);
  EXPECT_EQ(v.tv, 0.0f);
}

// Vertex 0 is the centre. Vertices 1 to 5 lie at angles 0, 1.57, 3.14, 4.71 and 6.28, each at the
// centre plus radius times (cos, sin), with y then negated. For centre (100, 50) and radius 10,
// the angle 0 gives (110, -50).
TEST(DebugPrim, CircleVerticesAreTheCentreAndFiveRimPointsWithYNegated) {
  const CDebugPrim::Circle circle = {{100.0f, 50.0f, 7.0f}, 0x80FF8040u, 10.0f};
  D3DLVERTEX v[CDebugPrim::CIRCLE_VERTEX_COUNT];
  CDebugPrim::MakeCircleVertices(circle, v);
  ExpectVertex(v[0], 100.0f, -50.0f, 7.0f, 0x80FF8040u);
  ExpectVertex(v[1], 110.0f, -50.0f, 7.0f, 0x80FF8040u);
  // 1.57 rather than a quarter turn: the rim points sit a little off the axes.
  ExpectVertex(v[2], 100.0f + 10.0f * std::cos(1.57f), -(50.0f + 10.0f * std::sin(1.57f)), 7.0f, 0x80FF8040u);
  ExpectVertex(v[3], 100.0f + 10.0f * std::cos(3.14f), -(50.0f + 10.0f * std::sin(3.14f)), 7.0f, 0x80FF8040u);
  ExpectVertex(v[4], 100.0f + 10.0f * std::cos(4.71f), -(50.0f + 10.0f * std::sin(4.71f)), 7.0f, 0x80FF8040u);
  ExpectVertex(v[5], 100.0f + 10.0f * std::cos(6.28f), -(50.0f + 10.0f * std::sin(6.28f)), 7.0f, 0x80FF8040u);
  // Worked: cos 1.57 ≈ 0.0008, so x ≈ 100 + 10 · 0.0008 = 100.008; sin 1.57 ≈ 1, so y ≈ -(50 + 10)
  // = -60.
  EXPECT_NEAR(v[2].x, 100.008f, 1e-3f);
  EXPECT_NEAR(v[2].y, -60.0f, 1e-3f);
  EXPECT_NEAR(v[3].x, 90.0f, 1e-3f);
  EXPECT_NEAR(v[4].y, -40.0f, 1e-3f);
  EXPECT_NEAR(v[5].x, 110.0f, 1e-3f);
}

// With radius 0 all six vertices equal the centre; only the sign of y changes, so (-3, -4) becomes
// (-3, 4).
TEST(DebugPrim, ZeroRadiusCircleCollapsesOntoItsCentre) {
  const CDebugPrim::Circle circle = {{-3.0f, -4.0f, 0.5f}, 0xFFFFFFFFu, 0.0f};
  D3DLVERTEX v[CDebugPrim::CIRCLE_VERTEX_COUNT];
  CDebugPrim::MakeCircleVertices(circle, v);
  for (const D3DLVERTEX& vertex : v) ExpectVertex(vertex, -3.0f, 4.0f, 0.5f, 0xFFFFFFFFu);
}

// Two vertices, start then end, with only y negated: (1, 2, 3) gives (1, -2, 3) and (-4, -5, 6)
// gives (-4, 5, 6).
TEST(DebugPrim, LineVerticesAreBothEndsWithYNegated) {
  const CDebugPrim::Line line = {{1.0f, 2.0f, 3.0f}, {-4.0f, -5.0f, 6.0f}, 0xFF123456u};
  D3DLVERTEX v[CDebugPrim::LINE_VERTEX_COUNT];
  CDebugPrim::MakeLineVertices(line, v);
  ExpectVertex(v[0], 1.0f, -2.0f, 3.0f, 0xFF123456u);
  ExpectVertex(v[1], -4.0f, 5.0f, 6.0f, 0xFF123456u);
}

// The first instance must leave both bits of the 0x21 mask set. Once the flag has been cleared to
// 0, a second instance must leave it at 0, so only the first construction writes the flag. The
// last call restores allocation tracking and the leak check for the tests that follow.
TEST(MemoryCheck, FirstInstanceTurnsOnTrackingAndLeakReportLaterOnesDoNothing) {
  CMemoryCheck first;
  EXPECT_EQ(_CrtSetDbgFlag(_CRTDBG_REPORT_FLAG) & 0x21, 0x21);
  CMemoryCheck::SetDbgFlag(0);
  CMemoryCheck second;
  EXPECT_EQ(_CrtSetDbgFlag(_CRTDBG_REPORT_FLAG), 0);
  CMemoryCheck::SetDbgFlag(_CRTDBG_ALLOC_MEM_DF | _CRTDBG_LEAK_CHECK_DF);
}

// Two checkpoints taken back to back, with nothing allocated between them, must give a Difference
// of 0. The dumps, SetBreakAlloc(-1) and DumpMemoryLeaks only have to run. SetDbgFlag must store
// its argument exactly as given, which is read back through _CRTDBG_REPORT_FLAG before the usual
// flags are put back.
TEST(MemoryCheck, CheckpointsAndDumpsReachTheDebugHeap) {
  CMemoryCheck before;
  CMemoryCheck after;
  CMemoryCheck difference;
  before.Checkpoint();
  after.Checkpoint();
  EXPECT_EQ(difference.Difference(before, after), 0);
  difference.DumpAllObjectsSince();
  difference.DumpStatistics();
  CMemoryCheck::SetBreakAlloc(-1);
  CMemoryCheck::DumpMemoryLeaks();
  CMemoryCheck::SetDbgFlag(_CRTDBG_ALLOC_MEM_DF | _CRTDBG_CHECK_ALWAYS_DF);
  EXPECT_EQ(_CrtSetDbgFlag(_CRTDBG_REPORT_FLAG), _CRTDBG_ALLOC_MEM_DF | _CRTDBG_CHECK_ALWAYS_DF);
  CMemoryCheck::SetDbgFlag(_CRTDBG_ALLOC_MEM_DF | _CRTDBG_LEAK_CHECK_DF);
}

}  // namespace
