/*
 * Routes the room's messages to the views this client has. views_ maps object ids to views, while
 * scene_ collects owners, models and transforms for scene objects that have no view yet. Deltas
 * and owner changes go to the view when Find returns one, and otherwise into scene_ if the id is a
 * scene object's. AdoptSceneView later moves that cached state into the view. Both SpawnRemote and
 * AdoptSceneView configure the view, build its models, read room data into them, register the view
 * and assign the models, in that order.
 */
#include "net/client/ClientObjects.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "net/client/RealtimeModel.h"
#include "net/client/RealtimeTransform.h"
#include "net/client/RealtimeView.h"
#include "net/client/RoomClient.h"
#include "net/wire/PropertyStream.h"

namespace arena::net {

namespace {

// "Name", or "Name#2" for the third of that name among its siblings.
std::string Step(const GameObject& object, const std::vector<GameObject*>& siblings) {
  int same = 0;
  // Counts earlier siblings with the same name, so the first Door stays "Door" and the second
  // becomes "Door#1". Reordering same-named siblings therefore changes the path, and with it the
  // derived scene id.
  for (GameObject* s : siblings) {
    if (s == &object) break;
    if (s->name() == object.name()) ++same;
  }
  return same == 0 ? object.name() : object.name() + "#" + std::to_string(same);
}

// The object's path of names from its scene root: the same on every client that built the scene.
std::string ScenePath(Engine& engine, const GameObject& object) {
  std::vector<std::string> steps;
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (o->parent() != nullptr) {
      steps.push_back(Step(*o, o->parent()->children()));
    } else {
      // A root has no parent to list its siblings, so every parentless object stands in for them,
      // in the order AllObjects gives.
      std::vector<GameObject*> roots;
      for (GameObject* g : engine.AllObjects()) {
        if (g->parent() == nullptr) roots.push_back(g);
      }
      steps.push_back(Step(*o, roots));
    }
  }
  std::string path;
  // Steps were gathered from the object upwards, so they are joined in reverse: Door#1 then Arena
  // gives "Arena/Door#1".
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += *it;
  }
  return path;
}

}  // namespace

RealtimeView* ClientObjects::Find(ObjectId id) const {
  auto it = views_.find(id);
  return it == views_.end() ? nullptr : it->second.get();
}

void ClientObjects::Add(ObjectId id, RealtimeView& view) {
  views_[id] = &view;
}

void ClientObjects::Forget(ObjectId id, const RealtimeView& view) {
  auto it = views_.find(id);
  // Erases the entry only if it refers to this view or to nothing, so a view that leaves late
  // cannot unregister another one now holding the id.
  if (it != views_.end() && (it->second.get() == &view || !it->second)) views_.erase(it);
}

std::vector<RealtimeView*> ClientObjects::views() const {
  std::vector<RealtimeView*> out;
  for (const auto& [id, v] : views_) {
    if (RealtimeView* view = v.get()) out.push_back(view);
  }
  return out;
}

void ClientObjects::ReadModel(RealtimeView& view, std::uint32_t key, Bytes bytes,
                              StreamContext& context) {
  RealtimeModel* model = view.model(key);
  if (model == nullptr) {
    client_.engine().log().Debug("room data for model " + std::to_string(key) + " of " +
                                 view.gameObject().name() + ", which has no such model");
    return;
  }
  ReadStream stream(bytes);
  model->ReadFromRoom(stream, context);
  if (stream.failed()) {
    client_.engine().log().Error("bad model data from the room for " + view.gameObject().name() +
                                 ": " + stream.error());
  }
}

void ClientObjects::ApplyTransformStates(RealtimeView& view,
                                         const std::vector<TransformState>& states) {
  for (const TransformState& t : states) {
    RealtimeTransform* rt = view.transformAt(t.key);
    if (rt == nullptr) continue;
    rt->SetOwner(t.owner);
    // A state that ApplyOwner created has only a key and an owner filled in, so the pose is
    // checked first. The last argument is true for stored state and false for live updates.
    if (t.pose) rt->ApplyRemote(t.sequence, *t.pose, true);
  }
}

void ClientObjects::SpawnRemote(const ObjectRecord& r) {
  // A repeated spawn for an id that already has a view is ignored, so the object is not built
  // twice.
  if (Find(r.objectId) != nullptr) return;
  Engine& engine = client_.engine();
  RealtimeView* view = nullptr;
  // Hands the view out through the captured pointer. If it never runs, view stays null and the
  // check after Instantiate gives up.
  auto configure = [&](GameObject& o) {
    view = o.GetComponent<RealtimeView>();
    if (view == nullptr) view = &o.AddComponent<RealtimeView>();
    view->Configure(client_, r.objectId, r.owner, r.flags);
  };
  GameObject* object =
      r.pose ? engine.Instantiate(r.templateName, r.pose->position, r.pose->rotation, configure)
             : engine.Instantiate(r.templateName, configure);
  if (object == nullptr || view == nullptr) {
    engine.log().Error("cannot build the room's object from template \"" + r.templateName + "\"");
    return;
  }
  // ReadModel looks models up by key in the view, so they have to exist before the loop below.
  view->BuildModels();
  auto full = StreamContext::FullModel(&client_.dispatcher());
  for (const ModelData& m : r.models) ReadModel(*view, m.key, m.bytes, full);
  ApplyTransformStates(*view, r.transforms);
  Add(r.objectId, *view);
  view->AssignModels();
}

void ClientObjects::CacheScene(const ObjectRecord& r) {
  SceneState& s = scene_[r.objectId];
  s.owner = r.owner;
  std::string error;
  for (const ModelData& m : r.models) s.models[m.key].Merge(m.bytes, error);
  // Models merge into what is cached, but the transform list is replaced whole.
  s.transforms = r.transforms;
}

bool ClientObjects::AdoptSceneView(RealtimeView& view) {
  Engine& engine = client_.engine();
  ObjectId id = view.sceneViewId != 0 ? GivenSceneObjectId(view.sceneViewId)
                                      : DerivedSceneObjectId(engine.activeSceneName(),
                                                             ScenePath(engine, view.gameObject()));
  // Find returns null for an entry whose view is gone, so a leftover entry does not block the id.
  if (RealtimeView* other = Find(id); other != nullptr && other != &view) {
    engine.log().Error("scene views " + other->gameObject().name() + " and " +
                       view.gameObject().name() +
                       " have the same id; the second one stays off the network");
    return false;
  }
  SceneState state;
  // The cache entry is taken out because later deltas reach the view directly. With no entry, the
  // view starts with kNoClient as its owner.
  if (auto it = scene_.find(id); it != scene_.end()) {
    state = std::move(it->second);
    scene_.erase(it);
  }
  view.Configure(client_, id, state.owner, object_flags::kScene);
  view.BuildModels();
  auto full = StreamContext::FullModel(&client_.dispatcher());
  for (auto& [key, model] : state.models) {
    if (!model.empty()) ReadModel(view, key, model.full(), full);
  }
  ApplyTransformStates(view, state.transforms);
  Add(id, view);
  view.AssignModels();
  return true;
}

void ClientObjects::ApplyDeltas(const std::vector<Delta>& deltas, StreamContext& context) {
  for (const Delta& d : deltas) {
    if (RealtimeView* view = Find(d.objectId)) {
      ReadModel(*view, d.modelKey, d.bytes, context);
    } else if (IsSceneObject(d.objectId)) {
      std::string error;
      // Creates the entries when needed, so a delta can be kept even before any record was cached.
      // Deltas for unknown objects outside the scene are dropped.
      scene_[d.objectId].models[d.modelKey].Merge(d.bytes, error);
    }
  }
}

void ClientObjects::ApplyOwner(const OwnerChanged& m) {
  RealtimeView* view = Find(m.objectId);
  if (view == nullptr) {
    if (IsSceneObject(m.objectId)) {
      SceneState& s = scene_[m.objectId];
      // Part 0 is the object itself and part n is the transform with key n - 1, so part 3 means
      // key 2.
      if (m.part == 0) {
        s.owner = m.owner;
      } else {
        auto it = std::find_if(s.transforms.begin(), s.transforms.end(),
                               [&](const TransformState& t) { return t.key == m.part - 1; });
        if (it == s.transforms.end()) {
          TransformState fresh;
          fresh.key = m.part - 1;
          it = s.transforms.insert(s.transforms.end(), fresh);
        }
        it->owner = m.owner;
      }
    }
    return;
  }
  if (m.part == 0) {
    view->SetOwner(m.owner);
  } else if (RealtimeTransform* t = view->transformAt(m.part - 1)) {
    t->SetOwner(m.owner);
  }
}

void ClientObjects::ApplyTransform(const TransformUpdate& m) {
  RealtimeView* view = Find(m.objectId);
  // Unlike deltas and owner changes, a pose update for an object without a view is not cached.
  if (view == nullptr) return;
  if (RealtimeTransform* t = view->transformAt(m.key)) t->ApplyRemote(m.sequence, m.pose, false);
}

void ClientObjects::DestroyRemote(ObjectId id) {
  auto it = views_.find(id);
  if (it == views_.end()) return;
  if (RealtimeView* view = it->second.get()) client_.engine().Destroy(view->gameObject());
  views_.erase(it);
}

void ClientObjects::DetachAll() {
  // views() returns a separate vector, so changes to views_ during Detach cannot disturb this
  // loop.
  for (RealtimeView* v : views()) v->Detach();
  views_.clear();
  scene_.clear();
}

}  // namespace arena::net
