// The effect library: additive-blended 3D effects (explosion, particle spray, expanding rings),
// their common base, the registry the stage walks once per pass, thin device wrappers and the
// small vector and matrix toolkit the effects compute their transforms with.
#pragma once

#include "core/vpxmath.h"
#include "direct3d.h"
#include "win32.h"

// Every effect vertex: position, diffuse, specular, one texture coordinate (28 bytes).
struct VPXEFFECTVERTEX {
  float x, y, z;
  DWORD diffuse;
  DWORD specular;
  float tu, tv;
};
static_assert(sizeof(VPXEFFECTVERTEX) == 28, "effect vertices are 28 bytes");

constexpr DWORD VPXEFFECT_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 0x1C2
constexpr DWORD VPXEFFECT_STRIDE = 28;
constexpr int VPXEFFECT_MAX = 256;  // registry slots

// ---------------------------------------------------------------------------------------------
// Subtractive random generator (55-entry lagged table), one per effect class.
// ---------------------------------------------------------------------------------------------
class CSubtractiveRandom {
 public:
  CSubtractiveRandom();
  void Seed(DWORD seed);
  // Next value modulo n (0 for n == 0).
  DWORD Next(DWORD n);

  DWORD m_table[55];
  int m_j;
  int m_k;
};

// ---------------------------------------------------------------------------------------------
// Effect base
// ---------------------------------------------------------------------------------------------
class CVPXEffect {
 public:
  CVPXEffect();

  virtual DWORD GetVertexFormat() = 0;
  virtual DWORD GetVertexStride() = 0;
  virtual void Update() = 0;
  // Nonzero on success; 1 at once when finished.
  virtual int Draw() = 0;
  // Takes the effect out of the registry.
  virtual ~CVPXEffect();
  virtual void Start() = 0;
  virtual void Stop() = 0;

  int IsFinished() const { return m_bFinished; }
  void SetWorldMatrix(const D3DMATRIX& m);
  const D3DMATRIX& GetWorldMatrix() const { return m_matWorld; }

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m);
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m);
  HRESULT SetTexture(DWORD stage, const char* fileName);
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD stride, DWORD vertexCount,
                        DWORD primitiveCount, DWORD flags);

  // The device every effect draws with; set by DrawAllEffects and DrawEffect, borrowed (never
  // released here).
  static LPDIRECT3DDEVICE7 m_lpDevice;

 protected:
  int m_bFinished;
  D3DMATRIX m_matWorld;
};

// Never constructed; kept for the library's interface.
class CVPXEffectManager {
 public:
  virtual ~CVPXEffectManager();
};

// Device wrappers (all on CVPXEffect::m_lpDevice, which must be set).
HRESULT EffectSetRenderState(D3DRENDERSTATETYPE state, DWORD value);
HRESULT EffectGetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
HRESULT EffectSetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m);
HRESULT EffectGetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m);
// Binds the texture-cache surface of the file (loaded and restored on first use); a null or
// empty name unbinds the stage.
HRESULT EffectSetTexture(DWORD stage, const char* fileName);
HRESULT EffectDrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD stride, DWORD vertexCount,
                            DWORD primitiveCount, DWORD flags);

// Registry of 256 effect pointers.
void RegisterEffect(CVPXEffect* effect);
void UnregisterEffect(CVPXEffect* effect);
void ClearEffects();
void UpdateAllEffects();
int DrawAllEffects(LPDIRECT3DDEVICE7 device);
int DrawEffect(LPDIRECT3DDEVICE7 device, CVPXEffect* effect);
// Slot contents, for inspection.
CVPXEffect* GetRegisteredEffect(int slot);

// The vector and matrix functions (VPXSetScaleMatrix, ...) are in core/vpxmath.h.

// ---------------------------------------------------------------------------------------------
// Particle spray
// ---------------------------------------------------------------------------------------------
struct VPXSPRAYPARTICLE {
  D3DVECTOR position;
  D3DVECTOR velocity;
  D3DVECTOR acceleration;
  float rotation;
  float spin;
  float scale;
  int totalLife;
  int life;
};
static_assert(sizeof(VPXSPRAYPARTICLE) == 56, "spray particles are 56 bytes");

class CVPXSprayEffect : public CVPXEffect {
 public:
  CVPXSprayEffect();
  DWORD GetVertexFormat() override;
  DWORD GetVertexStride() override;
  void Update() override;
  int Draw() override;
  ~CVPXSprayEffect() override;
  void Start() override;
  void Stop() override;

  void SetPosition(float x, float y);
  void SetQuadSize(float width, float height);
  void SetTexture(const char* fileName);
  void SetParticleCount(int n);
  void SetGravity(D3DVECTOR gravity);
  void SetLifeRange(int minLife, int maxLife);
  void SetAngleRange(float minAngle, float maxAngle);
  void SetSpeedRange(float minSpeed, float maxSpeed);
  void SetShrinkWithLife(int flag);
  void SetAlignToVelocity(int flag);

  // Read access for the owners and tests.
  int GetParticleCount() const { return m_nParticles; }
  const VPXSPRAYPARTICLE* GetParticles() const { return m_pParticles; }
  const VPXEFFECTVERTEX* GetQuad() const { return m_quad; }
  const char* GetTextureName() const { return m_szTexture; }
  const D3DVECTOR& GetPosition() const { return m_position; }

  VPXEFFECTVERTEX m_quad[4];
  int m_nParticles;
  VPXSPRAYPARTICLE* m_pParticles;
  int m_nLifeMax, m_nLifeMin;
  D3DVECTOR m_gravity;
  float m_fAngleMax, m_fAngleMin;
  float m_fSpeedMin, m_fSpeedMax;
  float m_fEmitRadius;
  float m_fParticleScale;
  int m_bShrink;
  int m_bAlign;
  char m_szTexture[256];
  D3DVECTOR m_position;

  static CSubtractiveRandom s_random;
  static bool s_seeded;
};

// ---------------------------------------------------------------------------------------------
// Explosion
// ---------------------------------------------------------------------------------------------
struct VPXBOMBDEBRIS {
  D3DVECTOR position;
  float scale;
  float color[3];
  float speed;
  float angle;
  int life;
  int totalLife;
  VPXEFFECTVERTEX fan[14];
};

class CVPXBombEffect : public CVPXEffect {
 public:
  enum { FRAME_COUNT = 12, DEBRIS_COUNT = 20 };

  CVPXBombEffect();
  DWORD GetVertexFormat() override;
  DWORD GetVertexStride() override;
  void Update() override;
  int Draw() override;
  ~CVPXBombEffect() override;
  void Start() override;
  void Stop() override;
  virtual D3DVECTOR GetPosition();

  void SetPosition(float x, float y);
  void SetScale(float scale);
  void SetDebrisLifeRange(int minLife, int maxLife);
  void SetDebrisSpeedRange(float minSpeed, float maxSpeed);
  void SetDebrisSize(float size);

  void SetSprayTexture(const char* fileName);
  void SetSprayParticleCount(int n);
  void SetSprayGravity(D3DVECTOR gravity);
  void SetSprayLifeRange(int minLife, int maxLife);
  void SetSprayAngleRange(float minAngle, float maxAngle);
  void SetSpraySpeedRange(float minSpeed, float maxSpeed);
  void SetSprayShrink(int flag);
  void SetSprayAlign(int flag);

  int GetCurrentFrame() const { return m_nFrame; }
  const char* GetFrameName(int i) const { return m_szFrames[i]; }
  const VPXBOMBDEBRIS& GetDebris(int i) const { return m_debris[i]; }
  CVPXSprayEffect& GetSpray() { return m_spray; }

  VPXEFFECTVERTEX m_quad[4];
  char m_szFrames[FRAME_COUNT][256];
  int m_nFrame;
  VPXBOMBDEBRIS m_debris[DEBRIS_COUNT];
  D3DVECTOR m_position;
  float m_fScale;
  DWORD m_dwFrameStart;
  DWORD m_dwFrameInterval;
  float m_fScatterRadius;
  float m_fDebrisSize;
  int m_nDebrisLifeMax, m_nDebrisLifeMin;
  float m_fDebrisSpeedMax, m_fDebrisSpeedMin;
  CVPXSprayEffect m_spray;

  static CSubtractiveRandom s_random;
  static bool s_seeded;
  // The frame pictures are loaded into the texture cache once per process, by the first draw.
  static bool s_framesLoaded;
};

// ---------------------------------------------------------------------------------------------
// Rings
// ---------------------------------------------------------------------------------------------
class CVPXRingEffect : public CVPXEffect {
 public:
  enum { VERTEX_COUNT = 64 };

  CVPXRingEffect();
  DWORD GetVertexFormat() override;
  DWORD GetVertexStride() override;
  void Update() override;
  int Draw() override;
  ~CVPXRingEffect() override;
  void Start() override;
  void Stop() override;
  virtual void SetPosition(float x, float y);
  virtual void SetGrowthStep(float step);

  void SetWidth(float width);
  void SetFadeStep(float step);
  void SetColors(float outerR, float outerG, float outerB, float innerR, float innerG, float innerB);
  void BuildVertices();

  float GetRadius() const { return m_fRadius; }
  const VPXEFFECTVERTEX* GetVertices() const { return m_vertices; }
  const D3DVECTOR& GetPosition() const { return m_position; }

  VPXEFFECTVERTEX m_vertices[VERTEX_COUNT];
  D3DVECTOR m_position;
  float m_fRadius;
  float m_fWidth;
  float m_fFadeStep;
  float m_fGrowthStep;
  float m_outer[3];
  float m_outerStart[3];
  float m_inner[3];
  float m_innerStart[3];
};

class CVPXSlowRingEffect : public CVPXRingEffect {
 public:
  CVPXSlowRingEffect();
  void Update() override;
  void Start() override;
  void Stop() override;
  void SetPosition(float x, float y) override;
  void SetGrowthStep(float step) override;
  void SetVelocityY(float vy);

  float GetGrowthStep() const { return m_fGrowthStep; }

  float m_fStepChange;
  float m_fStartGrowthStep;
  D3DVECTOR m_startPosition;
  float m_fVelocityY;
};
