/*
 * Splits a received packet into messages and decides which side may send which type. A
 * PacketReader is built from the packet and its sender; Next checks the type byte, the sender and
 * the length, then hands out the body as a view and moves past it, leaving the fields to
 * DecodeBody. The error string is also the failed state, so once it is set later calls return
 * false.
 */
#include "net/wire/Protocol.h"

#include <cstdio>

namespace arena::net {

const char* MessageTypeName(MessageType type) {
  switch (type) {
    case MessageType::Hello:
      return "Hello";
    case MessageType::Joined:
      return "Joined";
    case MessageType::Spawn:
      return "Spawn";
    case MessageType::ModelDeltas:
      return "ModelDeltas";
    case MessageType::RemoteDeltas:
      return "RemoteDeltas";
    case MessageType::Echo:
      return "Echo";
    case MessageType::Destroy:
      return "Destroy";
    case MessageType::RequestOwnership:
      return "RequestOwnership";
    case MessageType::ClearOwnership:
      return "ClearOwnership";
    case MessageType::OwnerChanged:
      return "OwnerChanged";
    case MessageType::TransformUpdate:
      return "TransformUpdate";
    case MessageType::Ping:
      return "Ping";
    case MessageType::Pong:
      return "Pong";
    case MessageType::Leave:
      return "Leave";
    case MessageType::Error:
      return "Error";
    case MessageType::JoinedPart:
      return "JoinedPart";
  }
  return "unknown";
}

bool MaySend(Sender sender, MessageType type) {
  // There is no default: a type missing from the cases falls through to false and is refused from
  // both sides.
  switch (type) {
    case MessageType::Spawn:
    case MessageType::Destroy:
    case MessageType::TransformUpdate:
      return true;
    case MessageType::Hello:
    case MessageType::ModelDeltas:
    case MessageType::RequestOwnership:
    case MessageType::ClearOwnership:
    case MessageType::Ping:
    case MessageType::Leave:
      return sender == Sender::Client;
    case MessageType::Joined:
    case MessageType::JoinedPart:
    case MessageType::RemoteDeltas:
    case MessageType::Echo:
    case MessageType::OwnerChanged:
    case MessageType::Pong:
    case MessageType::Error:
      return sender == Sender::Server;
  }
  return false;
}

PacketReader::PacketReader(Bytes packet, Sender sender) : packet_(packet), sender_(sender) {
  // A constructor has no result to return, so the fault waits here and the first Next returns
  // false.
  if (packet_.size() > wire_limits::kPacketBytes) error_ = "packet too large";
}

bool PacketReader::Next(MessageType& type, Bytes& body) {
  if (failed() || pos_ == packet_.size()) return false;
  const std::uint8_t rawType = packet_[pos_];
  auto t = static_cast<MessageType>(rawType);
  // This relies on the enumerators running without gaps from Hello to JoinedPart; a type added
  // after JoinedPart needs a new upper bound.
  if (rawType < static_cast<std::uint8_t>(MessageType::Hello) ||
      rawType > static_cast<std::uint8_t>(MessageType::JoinedPart)) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "unknown message type 0x%02X", rawType);
    error_ = buf;
    return false;
  }
  if (!MaySend(sender_, t)) {
    error_ = std::string(MessageTypeName(t)) +
             (sender_ == Sender::Client ? " is not sent by a client" : " is not sent by a server");
    return false;
  }
  // Bodies under 128 bytes, nearly all of them, have a one-byte length.
  std::size_t start = pos_ + 2;
  std::uint32_t length = 0;
  // If the type byte is the last byte, there is no length byte to look at, and the reader below
  // reports the fault from an empty span.
  if (start <= packet_.size() && packet_[pos_ + 1] < 0x80) {
    length = packet_[pos_ + 1];
  } else {
    WireReader reader(packet_.subspan(pos_ + 1));
    reader.SetContext("packet");
    if (!reader.Varint32(length, "length")) {
      error_ = reader.error();
      return false;
    }
    start = pos_ + 1 + reader.position();
  }
  // Comparing with what is left avoids a sum that could wrap. In 0C 05 01, start is 2 and one byte
  // is left, so length 5 fails.
  if (length > packet_.size() - start) {
    error_ = std::string(MessageTypeName(t)) + ": length past the end";
    return false;
  }
  type = t;
  body = packet_.subspan(start, length);
  pos_ = start + length;
  return true;
}

}  // namespace arena::net
