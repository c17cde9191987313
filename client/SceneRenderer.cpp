/*
 * Draws the engine's scene with OpenGL: meshes, plain shapes for colliders without a mesh, sparks
 * for particle effects, and outlines. Draw walks the objects once to fill items_ and drawn_, then
 * submits the items as solid shapes and the outlined ones again through the stencil. Vertex data
 * is uploaded on first use and kept in meshes_ and primitives_ between frames. Init has to succeed
 * before Draw, and the OpenGL context must be current for both and for the destructor. Project
 * relies on the matrix and window size stored by the latest Draw.
 */
#include "client/SceneRenderer.h"

// Must come before the GL headers, which declare the newer entry points only when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/BoxCollider.h"
#include "engine/Camera.h"
#include "engine/CapsuleCollider.h"
#include "engine/Engine.h"
#include "engine/Mesh.h"
#include "engine/MeshFilter.h"
#include "engine/MeshRenderer.h"
#include "engine/OutlineEffect.h"
#include "engine/ParentConstraint.h"
#include "engine/ParticleEffect.h"
#include "engine/RectTransform.h"
#include "engine/Rigidbody.h"
#include "engine/SphereCollider.h"

namespace arena {

namespace {

// What a following camera looks at: the first source of its parent constraint that is still
// there (the avatar's camera target in the match scene).
bool FollowTarget(const Camera& camera, Vector3& target) {
  const auto* follow = camera.gameObject().GetComponent<ParentConstraint>();
  if (follow == nullptr) return false;
  for (int i = 0; i < follow->sourceCount(); ++i) {
    // A source that is gone is passed over for the next one. When none is left, target stays
    // untouched.
    if (GameObject* source = follow->GetSource(i).source.get()) {
      target = source->transform().position();
      return true;
    }
  }
  return false;
}

// True when the segment from `a` to `b` passes through the axis-aligned box around `center`.
bool SegmentHitsBox(const Vector3& a, const Vector3& b, const Vector3& center,
                    const Vector3& half) {
  // lo to hi is the part of the segment, 0 at a and 1 at b, that lies within the box on the axes
  // tested so far. Once it is empty the segment misses.
  float lo = 0, hi = 1;
  const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  const float c[3] = {center.x, center.y, center.z}, h[3] = {half.x, half.y, half.z};
  for (int k = 0; k < 3; ++k) {
    float d = to[k] - from[k];
    float min = c[k] - h[k], max = c[k] + h[k];
    // The segment runs along this pair of faces, so dividing by d would blow up. It is either
    // outside them for its whole length or not limited by them.
    if (std::fabs(d) < 1e-6f) {
      if (from[k] < min || from[k] > max) return false;
      continue;
    }
    // Going from 0 to 10 with the box centred at 5 and half 1, t0 = 0.4 and t1 = 0.6. Going the
    // other way the far face comes first, hence the swap.
    float t0 = (min - from[k]) / d, t1 = (max - from[k]) / d;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return false;
  }
  return true;
}

// The model matrix carries scale into the normal, so the fragment shader normalizes it before use.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 mvp;
uniform mat4 model;
out vec3 worldNormal;
void main() {
  worldNormal = mat3(model) * normal;
  gl_Position = mvp * vec4(position, 1.0);
}
)";

// Lit brightness runs from 0.38 for a face edge-on to the light up to 1 for one square to it.
// Outlines set unlit and keep their exact colour.
const char* kFragmentShader = R"(#version 330 core
in vec3 worldNormal;
uniform vec4 color;
uniform int unlit;
out vec4 fragColor;
void main() {
  if (unlit == 1) { fragColor = color; return; }
  vec3 n = normalize(worldNormal);
  // Two-sided light from above and a little behind the viewer, so meshes of either winding read.
  float light = 0.38 + 0.62 * abs(dot(n, normalize(vec3(0.35, 0.85, -0.4))));
  fragColor = vec4(color.rgb * light, color.a);
}
)";

// The kind is part of the key in primitives_, so a sphere and a capsule of equal measures get
// separate entries.
enum PrimitiveKind { kBox = 0, kSphere = 1, kCapsule = 2 };

constexpr Color kBlueTeam{0.25f, 0.5f, 1.0f, 1};
constexpr Color kRedTeam{1.0f, 0.3f, 0.25f, 1};
constexpr Color kPlain{0.78f, 0.8f, 0.84f, 1};
constexpr Color kEffect{1.0f, 0.85f, 0.3f, 1};

// Returns 0 on failure, which is never a valid shader name, with the shader already deleted and
// the driver's log in error.
unsigned Compile(unsigned kind, const char* source, std::string& error) {
  unsigned shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  int ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Engine space is y up with +z forward; OpenGL looks down -z, so z flips on the way in.
glm::mat4 EngineToGl() {
  return glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
}

// Position and rotation only. Leaving scale out keeps the camera's view undistorted and the sparks
// at their own size. The glm constructor used here takes w first.
glm::mat4 Pose(const Transform& t) {
  Vector3 p = t.position();
  Quaternion q = t.rotation();
  glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(p.x, p.y, p.z));
  return m * glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
}

// Multiplies the local scales up the parents axis by axis, without regard to rotations between
// them: 2 on a parent and 0.5 on its child give 1.
Vector3 LossyScale(const GameObject& object) {
  Vector3 s = Vector3::One();
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    Vector3 l = o->transform().localScale();
    s = {s.x * l.x, s.y * l.y, s.z * l.z};
  }
  return s;
}

// Triangles between rings of (segments + 1) vertices each.
void AddQuadStrip(Mesh& mesh, int rings, int segments) {
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // b lies straight below a in the next ring. With 16 segments a ring has 17 vertices, so r =
      // 1, s = 2 gives a = 19 and b = 36.
      int a = r * (segments + 1) + s, b = a + segments + 1;
      mesh.triangles.insert(mesh.triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
}

// A sphere of `radius` whose upper half is lifted by `lift` and lower half lowered by it: a
// capsule whose straight part is 2 * lift long (a sphere when lift is 0).
Mesh Rounded(float radius, float lift) {
  constexpr int kRings = 12, kSegments = 16;
  Mesh mesh;
  for (int r = 0; r <= kRings; ++r) {
    float v = static_cast<float>(r) / kRings;
    float phi = v * kPi;
    // The rings run from the top pole to the bottom one. Rings 0 to 6 go up and 7 to 12 go down,
    // so the band between 6 and 7 spans the straight part.
    float y = std::cos(phi) * radius + (r <= kRings / 2 ? lift : -lift);
    float ring = std::sin(phi) * radius;
    // The last vertex of a ring repeats the position of the first, which lets AddQuadStrip close
    // the ring without wrapping its indices.
    for (int s = 0; s <= kSegments; ++s) {
      float theta = static_cast<float>(s) / kSegments * 2 * kPi;
      mesh.vertices.push_back({std::cos(theta) * ring, y, std::sin(theta) * ring});
    }
  }
  AddQuadStrip(mesh, kRings, kSegments);
  return mesh;
}

// A cube of edge 1 around the origin, so scaling by a collider's size gives that size exactly and
// one upload serves every box and spark.
Mesh Box() {
  Mesh mesh;
  const float h = 0.5f;
  mesh.vertices = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                   {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  mesh.triangles = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                    3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
  return mesh;
}

// Colour of a part that carries no colour of its own: its team by tag, else a plain grey.
Color TagColor(const GameObject& object) {
  if (object.CompareTag("Finish")) return kBlueTeam;
  if (object.CompareTag("GameController")) return kRedTeam;
  return kPlain;
}

// The nearest enabled effect up the parents wins, so one on a parent outlines all the parts below
// it that have none of their own.
const OutlineEffect* OutlineOf(const GameObject& object) {
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (auto* e = o->GetComponent<OutlineEffect>(); e != nullptr && e->enabled()) return e;
  }
  return nullptr;
}

bool DrawsSomething(const GameObject& object) {
  if (auto* f = object.GetComponent<MeshFilter>(); f != nullptr && f->enabled() && f->sharedMesh)
    return true;
  for (Collider* c : object.GetComponents<Collider>()) {
    if (c->enabled() && !c->isTrigger) return true;
  }
  return false;
}

// Looks below the object, not at the object itself. An inactive or dying child is skipped together
// with everything under it.
bool SubtreeDraws(const GameObject& object) {
  for (GameObject* child : object.children()) {
    if (!child->activeSelf() || child->IsPendingDestroy()) continue;
    if (DrawsSomething(*child) || SubtreeDraws(*child)) return true;
  }
  return false;
}

}  // namespace

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
  for (auto& [mesh, gpu] : meshes_) Release(gpu);
  for (auto& [key, gpu] : primitives_) Release(gpu);
  if (program_ != 0) glDeleteProgram(program_);
}

bool SceneRenderer::Init(std::string& error) {
  unsigned vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
  if (vs == 0) return false;
  unsigned fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (fs == 0) {
    glDeleteShader(vs);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // The linked program no longer needs the shader objects. While still attached they are only
  // marked, and they go when the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  int ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = "shader program does not link";
    return false;
  }
  uMvp_ = glGetUniformLocation(program_, "mvp");
  uModel_ = glGetUniformLocation(program_, "model");
  uColor_ = glGetUniformLocation(program_, "color");
  uFlat_ = glGetUniformLocation(program_, "unlit");
  return true;
}

void SceneRenderer::Upload(Gpu& gpu, const Mesh& mesh) {
  // Flat shading: every triangle gets its own three vertices with the face normal.
  std::vector<float> data;
  // Each index becomes one vertex of six floats: position, then normal.
  data.reserve(mesh.triangles.size() * 6);
  int count = static_cast<int>(mesh.vertices.size());
  for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
    int a = mesh.triangles[i], b = mesh.triangles[i + 1], c = mesh.triangles[i + 2];
    // A triangle with an index outside the vertex list is dropped, as reading it would run past
    // the array.
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    const Vector3 &pa = mesh.vertices[a], &pb = mesh.vertices[b], &pc = mesh.vertices[c];
    Vector3 n = Vector3::Cross(pb - pa, pc - pa).Normalized();
    for (const Vector3* p : {&pa, &pb, &pc}) {
      data.insert(data.end(), {p->x, p->y, p->z, n.x, n.y, n.z});
    }
  }
  // A mesh uploaded again keeps its names and only has its data replaced.
  if (gpu.vao == 0) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vbo);
  }
  glBindVertexArray(gpu.vao);
  // The buffer has to be bound before the attribute pointers are set, because each pointer records
  // the buffer bound at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  // A box has 12 triangles, so 216 floats make 36 vertices.
  gpu.vertices = static_cast<int>(data.size() / 6);
}

void SceneRenderer::Release(Gpu& gpu) {
  if (gpu.vao != 0) glDeleteVertexArrays(1, &gpu.vao);
  if (gpu.vbo != 0) glDeleteBuffers(1, &gpu.vbo);
  // Zeroed names make a second Release harmless and tell the lookups that an upload is due.
  gpu.vao = gpu.vbo = 0;
}

const SceneRenderer::Gpu& SceneRenderer::MeshGpu(const std::shared_ptr<Mesh>& mesh) {
  // Items hold the address of this entry until the frame is drawn, so the container must not move
  // its entries as it grows.
  Gpu& gpu = meshes_[mesh.get()];
  // A mesh edited in place (or a new mesh at a freed address) is uploaded again.
  if (gpu.vao == 0 || gpu.source.lock() != mesh || gpu.sourceVertices != mesh->vertices.size() ||
      gpu.sourceTriangles != mesh->triangles.size()) {
    Upload(gpu, *mesh);
    gpu.source = mesh;
    gpu.sourceVertices = mesh->vertices.size();
    gpu.sourceTriangles = mesh->triangles.size();
  }
  return gpu;
}

// Boxes pass zeros because their size comes in through the matrix. Each radius and lift gets a
// shape of its own, since stretching a shared capsule would distort its round ends.
const SceneRenderer::Gpu& SceneRenderer::Primitive(int kind, float a, float b) {
  Gpu& gpu = primitives_[{kind, a, b}];
  if (gpu.vao == 0) Upload(gpu, kind == kBox ? Box() : Rounded(a, b));
  return gpu;
}

void SceneRenderer::Submit(const Item& item, const float* viewProjection, bool flat,
                           float inflate) {
  glm::mat4 model = glm::make_mat4(item.model);
  // Applied before the model matrix, so the copy grows around the shape's own origin: 0.12 makes
  // it 12 percent larger.
  if (inflate != 0) model = model * glm::scale(glm::mat4(1), glm::vec3(1 + inflate));
  glm::mat4 mvp = glm::make_mat4(viewProjection) * model;
  glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
  Color c = flat ? item.outline : item.color;
  glUniform4f(uColor_, c.r, c.g, c.b, c.a);
  glUniform1i(uFlat_, flat ? 1 : 0);
  glBindVertexArray(item.gpu->vao);
  glDrawArrays(GL_TRIANGLES, 0, item.gpu->vertices);
  // An outlined item is submitted three times in a frame and counted each time.
  triangles_ += item.gpu->vertices / 3;
}

void SceneRenderer::Draw(const Engine& engine, int width, int height) {
  // A window of height 0 would otherwise divide by zero in the aspect ratio.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  items_.clear();
  drawn_.clear();
  triangles_ = 0;
  // Frees the buffers of meshes that no longer exist. items_ was cleared above, so nothing still
  // points at the erased entries.
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.source.expired()) {
      Release(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  glViewport(0, 0, width_, height_);
  Camera* camera = Camera::Main(engine);
  hasCamera_ = camera != nullptr;
  // Without a camera only the background is cleared. items_ and drawn_ stay empty, and Project
  // refuses every point.
  if (!hasCamera_) {
    glClearColor(0.09f, 0.11f, 0.16f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return;
  }
  glClearColor(0.45f, 0.62f, 0.85f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  float aspect = static_cast<float>(width_) / static_cast<float>(height_);
  // The angle is kept off 0 and 180 degrees, where the tangent of its half is 0 or unbounded and
  // the matrix breaks down.
  glm::mat4 projection = glm::perspective(
      glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f)), aspect, 0.1f, 2000.0f);
  // Read from the right: the world is moved into the camera's own space, and then z is flipped for
  // OpenGL.
  glm::mat4 view = EngineToGl() * glm::inverse(Pose(camera->transform()));
  glm::mat4 viewProjection = projection * view;
  std::copy_n(glm::value_ptr(viewProjection), 16, viewProjection_);

  auto add = [&](const Gpu& gpu, const glm::mat4& model, Color color, const GameObject& o) {
    Item item{&gpu, {}, color, false, {}};
    std::copy_n(glm::value_ptr(model), 16, item.model);
    if (const OutlineEffect* e = OutlineOf(o)) {
      item.outlined = true;
      item.outline = e->outlineColor;
    }
    items_.push_back(item);
  };

  // A following camera can end up behind a wall (the match camera sits 29 m behind its avatar):
  // fixed scenery between the camera and what it follows is cut away, so the player sees the
  // avatar and not the back of the wall.
  Vector3 eye = camera->transform().position(), target;
  // When this is false target holds nothing useful, so blocksView tests it first.
  bool following = FollowTarget(*camera, target);
  auto blocksView = [&](const GameObject& o, const Vector3& s) {
    // Objects with a rigid body are not scenery and stay visible even in front of the avatar.
    if (!following || o.GetComponent<Rigidbody>() != nullptr) return false;
    for (Collider* c : o.GetComponents<Collider>()) {
      auto* box = dynamic_cast<BoxCollider*>(c);
      if (box == nullptr || !c->enabled() || c->isTrigger) continue;
      Vector3 center = o.transform().position() + box->center;
      // A mirrored object has a negative scale, which would put the box's low side above its high
      // side: size 4 at scale -2 must give a half of 4.
      Vector3 half{std::fabs(box->size.x * s.x) / 2, std::fabs(box->size.y * s.y) / 2,
                   std::fabs(box->size.z * s.z) / 2};
      if (SegmentHitsBox(eye, target, center, half)) return true;
    }
    return false;
  };

  for (GameObject* o : engine.AllObjects()) {
    if (o->IsPendingDestroy() || !o->activeInHierarchy()) continue;
    // Objects with a RectTransform are laid out on the canvas and not placed in the world.
    if (o->GetComponent<RectTransform>() != nullptr) continue;
    glm::mat4 pose = Pose(o->transform());
    Vector3 s = LossyScale(*o);
    // A cut-away object also loses its sparks and its place in drawn_.
    if (blocksView(*o, s)) continue;
    glm::mat4 scaled = glm::scale(pose, glm::vec3(s.x, s.y, s.z));
    bool any = false;
    Color shown = TagColor(*o);
    if (auto* f = o->GetComponent<MeshFilter>(); f != nullptr && f->enabled() && f->sharedMesh) {
      // A mesh renderer gives the mesh its colour (a hero's, a wall's); team tags colour the rest.
      auto* r = o->GetComponent<MeshRenderer>();
      // A disabled renderer hides the whole object, sparks included, and does not fall back to its
      // collider shapes.
      if (r != nullptr && !r->enabled()) continue;
      if (r != nullptr) shown = r->color;
      add(MeshGpu(f->sharedMesh), scaled, shown, *o);
      any = true;
    } else if (!SubtreeDraws(*o)) {
      // Reached only when the object has no usable mesh and nothing below it draws, so a collider
      // shape does not cover the visible parts of a model.
      for (Collider* c : o->GetComponents<Collider>()) {
        if (!c->enabled() || c->isTrigger) continue;
        // The offset comes after the scale and is stretched by it: a centre of 1 at scale 2 moves
        // the shape by 2.
        glm::mat4 at = glm::translate(scaled, glm::vec3(c->center.x, c->center.y, c->center.z));
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
          add(Primitive(kBox, 0, 0),
              glm::scale(at, glm::vec3(box->size.x, box->size.y, box->size.z)), shown, *o);
        } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
          add(Primitive(kSphere, sphere->radius, 0), at, shown, *o);
        } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
          // Height 2 with radius 0.5 gives a lift of 0.5, so a straight part of 1 between two caps
          // of 0.5. A height below twice the radius gives 0, a plain sphere.
          float lift = std::max(0.0f, capsule->height / 2 - capsule->radius);
          add(Primitive(kCapsule, capsule->radius, lift), at, shown, *o);
        }
        any = true;
      }
    }
    if (auto* fx = o->GetComponent<ParticleEffect>(); fx != nullptr && fx->isPlaying()) {
      // A ring of sparks that spreads out and rises over the effect's cycle.
      float t = fx->duration > 0 ? fx->cycleTime() / fx->duration : 0;
      for (int i = 0; i < 8; ++i) {
        // The eight sparks stand 45 degrees apart, and the ring turns by 2 radians over a cycle.
        float angle = static_cast<float>(i) / 8 * 2 * kPi + t * 2;
        glm::mat4 spark = glm::translate(
            pose,
            glm::vec3(std::cos(angle) * (0.3f + t), 0.2f + t * 1.2f, std::sin(angle) * (0.3f + t)));
        // A spark shrinks from 0.22 to 0.04 as t goes from 0 to 1, while its ring widens from 0.3
        // to 1.3.
        add(Primitive(kBox, 0, 0), glm::scale(spark, glm::vec3(0.18f * (1 - t) + 0.04f)), kEffect,
            *o);
      }
      any = true;
    }
    if (any) {
      float x = 0, y = 0, depth = 0;
      // An object whose origin is behind the camera is not listed, though its shapes are still
      // submitted because part of them may be in view.
      if (Project(o->transform().position(), x, y, depth))
        drawn_.push_back({o, x, y, depth, shown});
    }
  }

  glEnable(GL_DEPTH_TEST);
  // Equal depth has to pass: the stencil step redraws a shape at the depth it already left, and a
  // strict test would mark nothing.
  glDepthFunc(GL_LEQUAL);
  // Meshes come in either winding and the z flip mirrors them, so both sides are drawn.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(program_);
  for (const Item& item : items_) Submit(item, viewProjection_, false, 0);
  // Outlines: mark the object's own pixels in the stencil, then draw a slightly larger copy in
  // the outline colour everywhere else.
  glEnable(GL_STENCIL_TEST);
  for (const Item& item : items_) {
    if (!item.outlined) continue;
    // Cleared for each item, or the mark of one object would cut a hole in the outline of the
    // next.
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    // With colour off this pass changes only the stencil, writing 1 where the object is visible.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    Submit(item, viewProjection_, false, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // The depth test still applies, so an outline does not show through nearer objects.
    Submit(item, viewProjection_, true, 0.12f);
  }
  // Left off, along with depth testing, for whatever is drawn after the scene.
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  glUseProgram(0);
}

bool SceneRenderer::Project(const Vector3& world, float& x, float& y, float& depth) const {
  if (!hasCamera_) return false;
  glm::vec4 clip = glm::make_mat4(viewProjection_) * glm::vec4(world.x, world.y, world.z, 1);
  // clip.w is the distance in front of the camera. At or behind it the division would blow up or
  // mirror the point.
  if (clip.w <= 0.05f) return false;
  // From -1..1 to pixels: 0.5 in a window 1280 wide gives 0.75 * 1280 = 960. A point beyond the
  // window's edges is still returned.
  x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width_);
  // OpenGL's y grows upward and the window's downward, hence the 1 minus.
  y = (1 - (clip.y / clip.w * 0.5f + 0.5f)) * static_cast<float>(height_);
  depth = clip.w;
  return true;
}

}  // namespace arena
