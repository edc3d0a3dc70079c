// The Direct3D 7 device over the software pipeline, and the Direct3D object that makes it.
#pragma once

#include <atomic>
#include <bitset>
#include <map>
#include <memory>
#include <utility>

#include "d3d_internal.h"
#include "raster/pipeline.h"

namespace d3d {

// Fills the description of our one device (the hardware-class rasterizer).
void FillDeviceDesc(D3DDEVICEDESC7* desc);

// Created by CreateDirect3D7, it keeps the DirectDraw object it was given referenced until it is
// destroyed.
class Direct3D final : public IDirect3D7 {
 public:
  explicit Direct3D(IDirectDraw7* directDraw);
  HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) override;
  HRESULT CreateDevice(REFCLSID rclsid, LPDIRECTDRAWSURFACE7 surface, LPDIRECT3DDEVICE7* device) override;
  HRESULT EnumZBufferFormats(REFCLSID riidDevice, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;

 private:
  // The destructor is private, so the object can only go away through Release once the count
  // reaches zero.
  ~Direct3D() override;
  // The count starts at one, which is the reference handed back to the creator.
  std::atomic<uint32_t> refs_{1};
  IDirectDraw7* directDraw_;
};

// States a state block holds; only the entries recorded (or captured by type) are present.
struct StateBlock {
  // These maps are keyed by state type, so a type that is absent was not recorded and differs from
  // one recorded with a zero value.
  std::map<DWORD, DWORD> renderStates;
  // Keyed by the pair of texture stage and stage-state type.
  std::map<std::pair<DWORD, DWORD>, DWORD> stageStates;
  std::map<DWORD, D3DMATRIX> transforms;
  // This flag tells whether viewport holds a recorded value, since a zeroed viewport cannot mark
  // absence by itself; hasMaterial does the same for material.
  bool hasViewport = false;
  D3DVIEWPORT7 viewport{};
  bool hasMaterial = false;
  D3DMATERIAL7 material{};
  std::map<DWORD, D3DLIGHT7> lights;
  std::map<DWORD, BOOL> lightEnables;
  std::map<DWORD, IDirectDrawSurface7*> textures;  // each non-null one holds a reference
  ~StateBlock();
  void SetTexture(DWORD stage, IDirectDrawSurface7* texture);
};

// Instances are made by Direct3D::CreateDevice only after the target passes its checks (3D-device
// caps, 16 or 32 bits, not a depth format), and the count starts at one for the caller.
class Device final : public IDirect3DDevice7 {
 public:
  Device(IDirect3D7* direct3d, IDirectDrawSurface7* target);

  HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCaps(LPD3DDEVICEDESC7 desc) override;
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT GetDirect3D(LPDIRECT3D7* direct3d) override;
  HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* target) override;
  HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) override;
  HRESULT SetViewport(LPD3DVIEWPORT7 viewport) override;
  HRESULT GetViewport(LPD3DVIEWPORT7 viewport) override;
  HRESULT SetMaterial(LPD3DMATERIAL7 material) override;
  HRESULT GetMaterial(LPD3DMATERIAL7 material) override;
  HRESULT SetLight(DWORD index, LPD3DLIGHT7 light) override;
  HRESULT GetLight(DWORD index, LPD3DLIGHT7 light) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE type, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE type, LPDWORD value) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(LPDWORD handle) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count, DWORD flags) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                               LPWORD indices, DWORD indexCount, DWORD flags) override;
  HRESULT GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) override;
  HRESULT SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, LPDWORD value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT ApplyStateBlock(DWORD handle) override;
  HRESULT CaptureStateBlock(DWORD handle) override;
  HRESULT DeleteStateBlock(DWORD handle) override;
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, LPDWORD handle) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;

 private:
  ~Device() override;
  // One entry per light index in lights_, keeping a light's parameters and its enabled flag
  // together.
  struct LightEntry {
    D3DLIGHT7 light{};
    bool enabled = false;
  };

  // Setters that change the device at once (the public ones record instead while a state block
  // is being recorded).
  void ApplyRenderState(DWORD type, DWORD value);
  void ApplyStageState(DWORD stage, DWORD type, DWORD value);
  void ApplyTransform(DWORD type, const D3DMATRIX& matrix);
  void ApplyViewport(const D3DVIEWPORT7& viewport);
  void ApplyMaterial(const D3DMATERIAL7& material);
  void ApplyLight(DWORD index, const D3DLIGHT7& light);
  void ApplyLightEnable(DWORD index, BOOL enable);
  void ApplyTexture(DWORD stage, IDirectDrawSurface7* texture);
  void RebuildLights();
  void Capture(StateBlock* block);
  HRESULT Draw(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD vertexCount, const uint16_t* indices,
               DWORD indexCount);

  std::atomic<uint32_t> refs_{1};
  // The Direct3D object that created this device.
  IDirect3D7* direct3d_;
  // The render target, already checked in CreateDevice to be a 16- or 32-bit colour surface.
  IDirectDrawSurface7* target_;
  bool inScene_ = false;
  // Indexed directly by render state type, so valid types are below D3D_MAXRENDERSTATES.
  DWORD renderStates_[D3D_MAXRENDERSTATES] = {};
  // Indexed as [stage][type], and the stage count is bounded by D3DDP_MAXTEXCOORD.
  DWORD stageStates_[D3DDP_MAXTEXCOORD][VZ_D3D_MAXSTAGESTATES] = {};
  // There are four transform slots, and they start zeroed rather than as identity.
  D3DMATRIX transforms_[4] = {};
  D3DVIEWPORT7 viewport_{};
  D3DMATERIAL7 material_{};
  // Lights are sparse and keyed by index, so only indices that have been touched are present.
  std::map<DWORD, LightEntry> lights_;
  // One bound texture per stage, all null at the start.
  IDirectDrawSurface7* textures_[D3DDP_MAXTEXCOORD] = {};
  // State blocks are stored by handle, and nextBlock_ is the counter for handles, starting at 1.
  std::map<DWORD, std::unique_ptr<StateBlock>> blocks_;
  DWORD nextBlock_ = 1;
  // Holds the block being filled while recording.
  std::unique_ptr<StateBlock> recording_;
  raster::Pipeline pipeline_;
  // States already told on the debug output as not implemented (once per state).
  std::bitset<D3D_MAXRENDERSTATES> toldRenderStates_;
  // Uses a flat bitset sized stages times types, giving one bit per (stage, type) pair.
  std::bitset<D3DDP_MAXTEXCOORD * VZ_D3D_MAXSTAGESTATES> toldStageStates_;
  // One bit per texture stage.
  std::bitset<D3DDP_MAXTEXCOORD> toldTextures_;
};

}  // namespace d3d
