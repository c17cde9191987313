#pragma once
// The 3D view: draws every active object's mesh (or, for an object with no mesh in its subtree,
// its solid colliders as boxes, spheres and capsules) from the scene's main camera, with team
// outlines where an outline effect is enabled and small bursts for playing particle effects.
// Needs a current OpenGL 3.3 context.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"

namespace arena {

class Engine;
class GameObject;
struct Mesh;

// Where a drawn object ended up on screen, for world labels and for tests.
struct ProjectedObject {
  GameObject* object = nullptr;  // valid for the frame it was drawn in
  float x = 0, y = 0;            // window pixels of the object's origin
  float depth = 0;               // distance along the view direction
  Color color;
};

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Compiles the shaders; false with `error` set when the context cannot.
  bool Init(std::string& error);
  // Clears the window and draws the scene; without a camera only the background is drawn.
  void Draw(const Engine& engine, int width, int height);
  bool hasCamera() const { return hasCamera_; }
  // A world point in window pixels; false when it lies behind the camera or there is none.
  bool Project(const Vector3& world, float& x, float& y, float& depth) const;
  const std::vector<ProjectedObject>& drawn() const { return drawn_; }
  int trianglesDrawn() const { return triangles_; }

 private:
  struct Gpu {
    unsigned vao = 0, vbo = 0;
    int vertices = 0;
    std::weak_ptr<Mesh> source;
    std::size_t sourceVertices = 0, sourceTriangles = 0;
  };
  struct Item {
    const Gpu* gpu;
    float model[16];
    Color color;
    bool outlined;
    Color outline;
  };
  const Gpu& MeshGpu(const std::shared_ptr<Mesh>& mesh);
  const Gpu& Primitive(int kind, float a, float b);
  static void Upload(Gpu& gpu, const Mesh& mesh);
  void Release(Gpu& gpu);
  void Submit(const Item& item, const float* viewProjection, bool flat, float inflate);

  unsigned program_ = 0;
  int uMvp_ = -1, uModel_ = -1, uColor_ = -1, uFlat_ = -1;
  std::unordered_map<const Mesh*, Gpu> meshes_;
  std::map<std::tuple<int, float, float>, Gpu> primitives_;
  std::vector<Item> items_;
  std::vector<ProjectedObject> drawn_;
  float viewProjection_[16] = {};
  int width_ = 1, height_ = 1;
  bool hasCamera_ = false;
  int triangles_ = 0;
};

}  // namespace arena
