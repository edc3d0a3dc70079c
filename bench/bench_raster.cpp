// Frames of the game's kind on our software renderer against SDL2's own software renderer
// (SDL_RenderGeometry on an SDL_CreateSoftwareRenderer surface; SDL is here for comparison only),
// and against a plain copy of the frame's pixels, the memory limit.
//
// 640 x 480, R5G6B5, Z on. A busy stage frame: full-screen background blit, cockpit blit, 80
// keyed 16 x 16 block blits, 24 textured, lit, colour-keyed ball quads of 20 to 160 pixels, 2
// player quads, 4 wires, 30 additive effect quads. A heavy frame adds 200 sprites and 70 more
// effect quads (100 in all).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "direct3d.h"
#include "directdraw.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr uint16_t kGreen = 0x07E0;        // the game's key on 565 surfaces
constexpr uint16_t kGreen1555 = 0x03E0;    // and on 1555 textures

// TexelRgb also draws from this generator, so the blue noise in each texture depends on where the
// sequence stands when that renderer is built.
uint32_t g_seed = 1;
uint32_t Next() {
  g_seed ^= g_seed << 13;
  g_seed ^= g_seed >> 17;
  g_seed ^= g_seed << 5;
  return g_seed;
}

// One quad of the frame: a square of `size` pixels centred at (x, y), drawn from texture `tex`.
struct Quad {
  // angle is in radians and is applied only to additive quads.
  float x, y, size;
  int tex;
  float angle;
};

// What a frame draws, shared by both renderers.
struct FrameGeometry {
  std::vector<Quad> lit;       // keyed, lit, opaque: balls, players, wires, sprites
  std::vector<Quad> additive;  // effects
  std::vector<SDL_Rect> blocks;
};

// Textures: balls of 24 sizes, player, wire, sprite, effect. Pixels are a disc of colour on a
// green key.
struct TextureSpec {
  int w, h;
  bool keyed;
};

// Indices 0..23 are balls with s = 20 + i·140/23 in integer steps: i = 0 gives 20, i = 1 gives 26,
// i = 23 gives 160. Index 24 is the player, 25 the wire, 26 the sprite and 27 the effect.
std::vector<TextureSpec> TextureSpecs() {
  std::vector<TextureSpec> specs;
  for (int i = 0; i < 24; ++i) {
    const int s = 20 + i * 140 / 23;
    specs.push_back({s, s, true});
  }
  specs.push_back({48, 64, true});   // 24: player
  specs.push_back({8, 240, true});   // 25: wire
  specs.push_back({32, 32, true});   // 26: sprite
  specs.push_back({32, 32, false});  // 27: effect
  return specs;
}

// The texel centre is measured from the texture centre in units of the size. Keyed texels farther
// than 0.5 (squared 0.25) return 0, which both renderers turn into their key.
uint16_t TexelRgb(int x, int y, int w, int h, bool keyed) {
  const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
  if (keyed && dx * dx + dy * dy > 0.25f) return 0;  // key
  const uint32_t r = static_cast<uint32_t>(x * 31 / w), g = static_cast<uint32_t>(y * 31 / h), b = (Next() >> 7) & 31;
  // The colour is packed 5-5-5, with r at bit 10, g at bit 5 and b in bits 0..4. OR-ing in bit 0
  // keeps every inside texel nonzero, so it never reads as the key 0.
  return static_cast<uint16_t>((r << 10) | (g << 5) | b | 1);  // never the key
}

// Fixed seeds make both renderers draw the same geometry for the same argument: 7 for the normal
// frame and 99 for the heavy one.
FrameGeometry MakeFrame(bool heavy) {
  g_seed = heavy ? 99 : 7;
  FrameGeometry f;
  // Four rows of 20 blocks, 28 px apart across and 20 px apart down. x runs 32..564 and y runs
  // 40..100.
  for (int i = 0; i < 80; ++i) f.blocks.push_back({32 + (i % 20) * 28, 40 + (i / 20) * 20, 16, 16});
  for (int i = 0; i < 24; ++i) {
    const int s = 20 + i * 140 / 23;
    // Ball i uses texture i and a size equal to that texture's side, centred at x 80..559 and y
    // 80..379.
    f.lit.push_back({static_cast<float>(80 + Next() % 480), static_cast<float>(80 + Next() % 300),
                     static_cast<float>(s), i, 0.0f});
  }
  // The two players use texture 24. The four wires at x 120, 250, 380 and 510 use texture 25.
  // Their sizes are overridden in Draw.
  f.lit.push_back({200, 400, 48, 24, 0});
  f.lit.push_back({440, 400, 48, 24, 0});
  for (int i = 0; i < 4; ++i) f.lit.push_back({static_cast<float>(120 + i * 130), 300, 8, 25, 0});
  const int sprites = heavy ? 200 : 0, effects = heavy ? 100 : 30;
  for (int i = 0; i < sprites; ++i) {
    f.lit.push_back({static_cast<float>(20 + Next() % 600), static_cast<float>(20 + Next() % 440), 32, 26, 0});
  }
  for (int i = 0; i < effects; ++i) {
    // Angles run from 0 to 6.27 radians in steps of 0.01.
    f.additive.push_back({static_cast<float>(20 + Next() % 600), static_cast<float>(20 + Next() % 440), 32, 27,
                          (Next() % 628) / 100.0f});
  }
  return f;
}

// ---------------------------------------------------------------------------------------------
// Our device
// ---------------------------------------------------------------------------------------------
DDSURFACEDESC2 Desc(DWORD flags, DWORD caps, DWORD w, DWORD h) {
  // Zeroes the whole description before setting dwSize and the pixel format's dwSize. Desc(0, 0,
  // 0, 0) is the empty description passed to Lock.
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof(d));
  d.dwSize = sizeof(d);
  d.dwFlags = flags;
  d.ddsCaps.dwCaps = caps;
  d.dwWidth = w;
  d.dwHeight = h;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  return d;
}

// Copies the first enumerated depth format and cancels the enumeration.
HRESULT CALLBACK FirstFormat(LPDDPIXELFORMAT format, LPVOID context) {
  *static_cast<DDPIXELFORMAT*>(context) = *format;
  return D3DENUMRET_CANCEL;
}

struct TextureFormatPick {
  int index = 0, want = 0;
  DDPIXELFORMAT format{};
};
// Counts formats as they are enumerated and keeps the one at position want (0-based), then
// cancels. want 2 takes the third, the default 0 takes the first, and the enumeration order fixes
// which format each one is.
HRESULT CALLBACK PickFormat(LPDDPIXELFORMAT format, LPVOID context) {
  auto* p = static_cast<TextureFormatPick*>(context);
  if (p->index++ == p->want) {
    p->format = *format;
    return D3DENUMRET_CANCEL;
  }
  return D3DENUMRET_OK;
}

// Steps rows by lPitch, not w·2, because the pitch can be wider than the row. If Lock fails, the
// surface is left unfilled.
void FillSurface(IDirectDrawSurface7* s, int w, int h, uint16_t (*texel)(int, int, int, int)) {
  DDSURFACEDESC2 lock = Desc(0, 0, 0, 0);
  if (FAILED(s->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr))) return;
  for (int y = 0; y < h; ++y) {
    uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lock.lpSurface) + y * lock.lPitch);
    for (int x = 0; x < w; ++x) row[x] = texel(x, y, w, h);
  }
  s->Unlock(nullptr);
}

// Each set-up step that fails returns early with ok still false. The destructor releases only the
// objects that were made.
struct OurRenderer {
  IDirectDraw7* dd = nullptr;
  IDirect3D7* d3d = nullptr;
  IDirectDrawSurface7* target = nullptr;
  IDirectDrawSurface7* zbuffer = nullptr;
  IDirect3DDevice7* device = nullptr;
  IDirectDrawSurface7* background = nullptr;
  IDirectDrawSurface7* cockpit = nullptr;
  IDirectDrawSurface7* block = nullptr;
  std::vector<IDirectDrawSurface7*> textures;
  std::vector<TextureSpec> specs = TextureSpecs();
  bool ok = false;

  OurRenderer() {
    if (FAILED(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr))) return;
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    if (FAILED(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<LPVOID*>(&d3d)))) return;
    // The render target is a 640 × 480 off-screen surface usable by the 3D device.
    DDSURFACEDESC2 rt = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, kW, kH);
    if (FAILED(dd->CreateSurface(&rt, &target, nullptr))) return;
    DDSURFACEDESC2 zd = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_ZBUFFER, kW, kH);
    // The depth surface takes the first HAL depth format and is attached to the target before
    // CreateDevice, so the device is made with depth.
    d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, FirstFormat, &zd.ddpfPixelFormat);
    if (FAILED(dd->CreateSurface(&zd, &zbuffer, nullptr)) || FAILED(target->AddAttachedSurface(zbuffer))) return;
    if (FAILED(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device))) return;
    // Builds a system-memory surface, fills it from texel and, if keyed, sets kGreen as both ends
    // of the source key range. It returns null if creation fails.
    auto plain = [&](int w, int h, uint16_t (*texel)(int, int, int, int), bool keyed) {
      DDSURFACEDESC2 d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
                              static_cast<DWORD>(w), static_cast<DWORD>(h));
      IDirectDrawSurface7* s = nullptr;
      if (FAILED(dd->CreateSurface(&d, &s, nullptr))) return s;
      FillSurface(s, w, h, texel);
      if (keyed) {
        DDCOLORKEY ck{kGreen, kGreen};
        s->SetColorKey(DDCKEY_SRCBLT, &ck);
      }
      return s;
    };
    background = plain(kW, kH, [](int x, int y, int, int) { return static_cast<uint16_t>((x * 7 + y * 3) & 0xF7DF); }, false);
    cockpit = plain(kW, 48, [](int x, int y, int, int) { return static_cast<uint16_t>(((x / 8 + y / 8) & 1) ? kGreen : 0x8410); }, true);
    block = plain(16, 16, [](int x, int y, int, int) { return static_cast<uint16_t>((x == 0 || y == 0) ? kGreen : 0xC618); }, true);
    TextureFormatPick a1555;
    a1555.want = 2;
    // The third enumerated format is used for keyed textures and the first for unkeyed ones.
    device->EnumTextureFormats(PickFormat, &a1555);
    TextureFormatPick r565;
    device->EnumTextureFormats(PickFormat, &r565);
    for (const TextureSpec& spec : specs) {
      DDSURFACEDESC2 d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_TEXTURE,
                              static_cast<DWORD>(spec.w), static_cast<DWORD>(spec.h));
      // The textures are created as managed textures.
      d.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
      d.ddpfPixelFormat = spec.keyed ? a1555.format : r565.format;
      IDirectDrawSurface7* t = nullptr;
      if (FAILED(dd->CreateSurface(&d, &t, nullptr))) return;
      DDSURFACEDESC2 lock = Desc(0, 0, 0, 0);
      t->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr);
      for (int y = 0; y < spec.h; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lock.lpSurface) + y * lock.lPitch);
        for (int x = 0; x < spec.w; ++x) {
          const uint16_t c = TexelRgb(x, y, spec.w, spec.h, spec.keyed);
          // Keyed texels get the top bit 0x8000, and key texels become kGreen1555. Unkeyed texels
          // move from 5-5-5 to 5-6-5: r to bit 11, g to bits 6..10 (the lowest green bit stays 0)
          // and b unchanged. For example, c = 0x0421 becomes 0x8421 when keyed and 0x0841 when
          // unkeyed.
          row[x] = spec.keyed ? (c ? static_cast<uint16_t>(0x8000 | c) : kGreen1555)
                              : static_cast<uint16_t>(((c >> 10) << 11) | (((c >> 5) & 31) << 6) | (c & 31));
        }
      }
      t->Unlock(nullptr);
      if (spec.keyed) {
        DDCOLORKEY ck{kGreen1555, kGreen1555};
        t->SetColorKey(DDCKEY_SRCBLT, &ck);
      }
      textures.push_back(t);
    }
    // The game's set-up.
    D3DVIEWPORT7 vp{0, 0, kW, kH, 0.0f, 1.0f};
    device->SetViewport(&vp);
    D3DMATRIX proj{};
    // An orthographic projection. x is scaled by 2/640 and y by 2/480. Depth is z' = (z − 1)/999,
    // so z = 1 maps to 0 and z = 1000 maps to 1. _44 is 1 and _34 is 0, so w stays 1.
    proj._11 = 2.0f / kW;
    proj._22 = 2.0f / kH;
    proj._33 = 1.0f / 999.0f;
    proj._43 = -1.0f / 999.0f;
    proj._44 = 1.0f;
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    D3DMATRIX view{};
    view._11 = view._22 = view._33 = view._44 = 1.0f;
    // The view moves x by −320, y by +240 and z by +240. A quad at screen (320, 240) sits at world
    // (320, −240, 0), which ends at clip (0, 0) with depth 239/999.
    view._41 = -kW / 2.0f;
    view._42 = kH / 2.0f;
    view._43 = 240.0f;
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    // A white directional light shines along +z, with full white ambient.
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = light.dcvSpecular = light.dcvAmbient = {1, 1, 1, 0};
    light.dvDirection = {0, 0, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
    // Both colour and alpha are texture times diffuse, and texture coordinates clamp at the edges.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
    // Reaching this line means every earlier step and every texture succeeded. The three plain
    // surfaces, which can come back null, are the last check.
    ok = background && cockpit && block;
  }

  ~OurRenderer() {
    for (IDirectDrawSurface7* t : textures) t->Release();
    if (device) device->Release();
    for (IDirectDrawSurface7* s : {background, cockpit, block, zbuffer, target}) {
      if (s) s->Release();
    }
    if (d3d) d3d->Release();
    if (dd) dd->Release();
  }

  void Draw(const FrameGeometry& f) {
    // Clears colour to 0x00FFFFFF and depth to 1.0.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0);
    RECT whole{0, 0, kW, kH};
    target->Blt(&whole, background, &whole, DDBLT_WAIT, nullptr);
    RECT cockpitSrc{0, 0, kW, 48}, cockpitDst{0, kH - 48, kW, kH};
    // The cockpit's 48 rows are keyed onto the bottom of the target, rows 432..479.
    target->Blt(&cockpitDst, cockpit, &cockpitSrc, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
    RECT blockSrc{0, 0, 16, 16};
    for (const SDL_Rect& b : f.blocks) {
      RECT dst{b.x, b.y, b.x + 16, b.y + 16};
      target->Blt(&dst, block, &blockSrc, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
    }
    // The DirectDraw blits above run before the scene opens, so the 3D quads draw over them.
    device->BeginScene();
    // Sprites: lit, keyed, opaque, no Z writes (the sprite draw's states).
    D3DMATERIAL7 mat{};
    mat.diffuse = {1, 1, 1, 1};
    device->SetMaterial(&mat);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    for (const Quad& q : f.lit) {
      const TextureSpec& spec = specs[static_cast<size_t>(q.tex)];
      // Wires are drawn 8 × 240 and players 48 × 64, whatever q.size holds. Every other quad is a
      // square of q.size.
      const float w = q.tex == 25 ? 8.0f : (q.tex == 24 ? 48.0f : q.size);
      const float h = q.tex == 25 ? 240.0f : (q.tex == 24 ? 64.0f : q.size);
      const float W = static_cast<float>(spec.w), H = static_cast<float>(spec.h);
      // The normal (0, 0, −1) points against the light's (0, 0, 1) direction, so the diffuse term
      // is full. u and v run from half a texel to w/W and h/H, which is 1 when the quad matches
      // the texture's size.
      D3DVERTEX v[4] = {{-w / 2, h / 2, 0, 0, 0, -1, 0.5f / W, 0.5f / H},
                        {w / 2, h / 2, 0, 0, 0, -1, w / W, 0.5f / H},
                        {w / 2, -h / 2, 0, 0, 0, -1, w / W, h / H},
                        {-w / 2, -h / 2, 0, 0, 0, -1, 0.5f / W, h / H}};
      D3DMATRIX world{};
      world._11 = world._22 = world._33 = world._44 = 1.0f;
      world._41 = q.x;
      // y is negated because screen y grows downward while view y grows upward.
      world._42 = -q.y;
      device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
      device->SetTexture(0, textures[static_cast<size_t>(q.tex)]);
      device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_VERTEX, v, 4, 0);
    }
    // Effects: additive, unlit, 28-byte vertices, rotated.
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetTexture(0, textures[27]);
    // Three floats, two DWORDs and two floats make 28 bytes, matching XYZ | DIFFUSE | SPECULAR |
    // TEX1.
    struct EffectVertex {
      float x, y, z;
      DWORD diffuse, specular;
      float u, v;
    };
    for (const Quad& q : f.additive) {
      const float s = q.size / 2;
      const EffectVertex v[4] = {{-s, s, 0, 0xFFFFFFFF, 0, 0, 0},
                                 {s, s, 0, 0xFFFFFFFF, 0, 1, 0},
                                 {s, -s, 0, 0xFFFFFFFF, 0, 1, 1},
                                 {-s, -s, 0, 0xFFFFFFFF, 0, 0, 1}};
      // The world matrix rotates about the quad's centre by angle, then moves it to (x, −y).
      const float c = std::cos(q.angle), sn = std::sin(q.angle);
      D3DMATRIX world{};
      world._11 = c;
      world._12 = sn;
      world._21 = -sn;
      world._22 = c;
      world._33 = world._44 = 1.0f;
      world._41 = q.x;
      world._42 = -q.y;
      device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
      device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
                            const_cast<EffectVertex*>(v), 4, 0);
    }
    // Z writes were turned off for the sprites, and this turns them back on before the scene ends.
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->EndScene();
  }
};

// ---------------------------------------------------------------------------------------------
// SDL's software renderer with the same geometry
// ---------------------------------------------------------------------------------------------
struct SdlRenderer {
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* background = nullptr;
  SDL_Texture* cockpit = nullptr;
  SDL_Texture* block = nullptr;
  std::vector<SDL_Texture*> textures;
  std::vector<TextureSpec> specs = TextureSpecs();
  bool ok = false;

  // Builds an RGB565 surface from texel, keys kGreen if asked, uploads it as a texture and frees
  // the surface. It returns null if either creation fails.
  static SDL_Texture* Make(SDL_Renderer* r, int w, int h, bool keyed, uint16_t (*texel)(int, int, int, int)) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y) {
      uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < w; ++x) row[x] = texel(x, y, w, h);
    }
    if (keyed) SDL_SetColorKey(s, SDL_TRUE, kGreen);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    return t;
  }

  SdlRenderer() {
    target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 16, SDL_PIXELFORMAT_RGB565);
    if (!target) return;
    renderer = SDL_CreateSoftwareRenderer(target);
    if (!renderer) return;
    background = Make(renderer, kW, kH, false, [](int x, int y, int, int) { return static_cast<uint16_t>((x * 7 + y * 3) & 0xF7DF); });
    cockpit = Make(renderer, kW, 48, true, [](int x, int y, int, int) { return static_cast<uint16_t>(((x / 8 + y / 8) & 1) ? kGreen : 0x8410); });
    block = Make(renderer, 16, 16, true, [](int x, int y, int, int) { return static_cast<uint16_t>((x == 0 || y == 0) ? kGreen : 0xC618); });
    for (const TextureSpec& spec : specs) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, spec.w, spec.h, 16, SDL_PIXELFORMAT_RGB565);
      if (!s) return;
      for (int y = 0; y < spec.h; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < spec.w; ++x) {
          const uint16_t c = TexelRgb(x, y, spec.w, spec.h, spec.keyed);
          // Nonzero texels are converted from 5-5-5 to 5-6-5 as in OurRenderer. Zero becomes
          // kGreen in every texture, but only the keyed ones get the key.
          row[x] = c ? static_cast<uint16_t>(((c >> 10) << 11) | (((c >> 5) & 31) << 6) | (c & 31)) : kGreen;
        }
      }
      if (spec.keyed) SDL_SetColorKey(s, SDL_TRUE, kGreen);
      SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
      SDL_FreeSurface(s);
      if (!t) return;
      // Keyed textures blend with alpha, and the effect texture adds.
      SDL_SetTextureBlendMode(t, spec.keyed ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_ADD);
      textures.push_back(t);
    }
    ok = background && cockpit && block;
  }

  ~SdlRenderer() {
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    for (SDL_Texture* t : {background, cockpit, block}) {
      if (t) SDL_DestroyTexture(t);
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    if (target) SDL_FreeSurface(target);
  }

  // SDL geometry has no transform, so lit quads are placed on screen directly. Effect corners are
  // rotated on the CPU below.
  void Draw(const FrameGeometry& f) {
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, background, nullptr, nullptr);
    SDL_Rect cockpitDst{0, kH - 48, kW, 48};
    SDL_RenderCopy(renderer, cockpit, nullptr, &cockpitDst);
    for (const SDL_Rect& b : f.blocks) SDL_RenderCopy(renderer, block, nullptr, &b);
    const SDL_Color white{255, 255, 255, 255};
    // Two triangles per quad, 0-1-2 and 0-2-3.
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    for (const Quad& q : f.lit) {
      const float w = q.tex == 25 ? 8.0f : (q.tex == 24 ? 48.0f : q.size);
      const float h = q.tex == 25 ? 240.0f : (q.tex == 24 ? 64.0f : q.size);
      const SDL_Vertex v[4] = {{{q.x - w / 2, q.y - h / 2}, white, {0, 0}},
                               {{q.x + w / 2, q.y - h / 2}, white, {1, 0}},
                               {{q.x + w / 2, q.y + h / 2}, white, {1, 1}},
                               {{q.x - w / 2, q.y + h / 2}, white, {0, 1}}};
      SDL_RenderGeometry(renderer, textures[static_cast<size_t>(q.tex)], v, 4, indices, 6);
    }
    for (const Quad& q : f.additive) {
      const float s = q.size / 2, c = std::cos(q.angle), sn = std::sin(q.angle);
      const float corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
      const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      SDL_Vertex v[4];
      for (int i = 0; i < 4; ++i) {
        // The corner is rotated by angle, then offset to the centre: x' = x + cx·c − cy·sn and y'
        // = y + cx·sn + cy·c. At angle 0 the corners stay axis-aligned.
        v[i].position = {q.x + corners[i][0] * c - corners[i][1] * sn, q.y + corners[i][0] * sn + corners[i][1] * c};
        v[i].color = white;
        v[i].tex_coord = {uv[i][0], uv[i][1]};
      }
      SDL_RenderGeometry(renderer, textures[27], v, 4, indices, 6);
    }
    // SDL can queue render commands, so flushing makes the queued drawing run inside the timed
    // iteration.
    SDL_RenderFlush(renderer);
  }
};

// Each renderer is built once, on first use, and shared by both arguments of its benchmark. It is
// destroyed at program exit.
OurRenderer& Ours() {
  static OurRenderer r;
  return r;
}

SdlRenderer& Sdl() {
  static SdlRenderer r;
  return r;
}

void BM_OurFrame(benchmark::State& state) {
  OurRenderer& r = Ours();
  if (!r.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  // Geometry is made before the loop, so only drawing is timed. A nonzero argument selects the
  // heavy frame.
  const FrameGeometry f = MakeFrame(state.range(0) != 0);
  for (auto _ : state) {
    r.Draw(f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OurFrame)->Arg(0)->Arg(1)->ArgName("heavy")->Unit(benchmark::kMicrosecond);

void BM_SdlFrame(benchmark::State& state) {
  SdlRenderer& r = Sdl();
  if (!r.ok) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const FrameGeometry f = MakeFrame(state.range(0) != 0);
  for (auto _ : state) {
    r.Draw(f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SdlFrame)->Arg(0)->Arg(1)->ArgName("heavy")->Unit(benchmark::kMicrosecond);

// The memory limit: one plain copy of a 640 x 480 16-bit frame.
void BM_FrameCopy(benchmark::State& state) {
  // 640·480 = 307,200 pixels, so each copy moves 614,400 bytes.
  std::vector<uint16_t> src(static_cast<size_t>(kW) * kH, 0x1234), dst(static_cast<size_t>(kW) * kH);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 2);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
