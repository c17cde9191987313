#pragma once
// The room a RoomClient has joined, as the game sees it.

#include <string>
#include <vector>

#include "net/wire/Ids.h"

namespace arena::net {

class Room {
 public:
  Room(std::string name, ClientId clientID, bool offline, std::vector<ClientId> clients)
      : name_(std::move(name)),
        clientID_(clientID),
        offline_(offline),
        clients_(std::move(clients)) {}

  const std::string& name() const { return name_; }
  // This client's id in the room.
  ClientId clientID() const { return clientID_; }
  bool offline() const { return offline_; }
  // Who was in the room when this client joined, this client included.
  const std::vector<ClientId>& clientsAtJoin() const { return clients_; }

 private:
  std::string name_;
  ClientId clientID_;
  bool offline_;
  std::vector<ClientId> clients_;
};

}  // namespace arena::net
