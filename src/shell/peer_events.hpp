/*
 * Describes, as plain records, the JSON that peer_links.cpp sends to the page. Each type's
 * json_fields pairs the keys with its members, and the serialiser works from that list. Payload
 * types also carry the name of the event they are sent under, while the Record types have none,
 * being a part of a payload or the answer of a call. Key and event names are a contract with the
 * page, so both sides have to change together.
 */
#pragma once
// The events of the window's peer connections and the records of their answers; keys as the
// page reads them. Binary messages travel in standard Base64, as the LAN bridge carries them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace shell::peer_events {

// One ICE candidate, nested in IceCandidatePayload. The media section it belongs to can be given
// by its mid, by its line index or by neither, so both are optional.
struct CandidateRecord {
  std::string candidate;
  std::optional<std::string> sdp_mid;
  std::optional<std::uint32_t> sdp_m_line_index;

  static constexpr std::string_view json_name = "PeerCandidate";
  // A member that is not listed here has no key in the JSON, so a new member needs its line in
  // this tuple too.
  static constexpr auto json_fields() {
    return std::tuple{json::field("candidate", &CandidateRecord::candidate),
                      json::field("sdp_mid", &CandidateRecord::sdp_mid),
                      json::field("sdp_m_line_index", &CandidateRecord::sdp_m_line_index)};
  }
};

// A local candidate; none when gathering is complete.
struct IceCandidatePayload {
  // The id that "create" answered as connectionId; the page sends it back with its later calls.
  std::uint64_t connection_id = 0;
  std::optional<CandidateRecord> candidate;

  static constexpr std::string_view event_name = "peer-ice-candidate";
  static constexpr std::string_view json_name = "PeerIceCandidatePayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("connection_id", &IceCandidatePayload::connection_id),
                      json::field("candidate", &IceCandidatePayload::candidate)};
  }
};

// The four states, as an event and as the answer of setting a description.
struct StatePayload {
  std::uint64_t connection_id = 0;
  // The texts are taken over as the platform layer gives them, by state_payload; nothing here
  // checks or translates them.
  std::string connection_state;
  std::string ice_connection_state;
  std::string ice_gathering_state;
  std::string signaling_state;

  static constexpr std::string_view event_name = "peer-state";
  static constexpr std::string_view json_name = "PeerStatePayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("connection_id", &StatePayload::connection_id),
                      json::field("connection_state", &StatePayload::connection_state),
                      json::field("ice_connection_state", &StatePayload::ice_connection_state),
                      json::field("ice_gathering_state", &StatePayload::ice_gathering_state),
                      json::field("signaling_state", &StatePayload::signaling_state)};
  }
};

// A channel the other side opened.
struct DataChannelPayload {
  std::uint64_t connection_id = 0;
  // Identifies a channel only together with connection_id, the same pair that keys the LAN pipes.
  std::uint32_t channel_id = 0;
  std::string label;
  bool ordered = true;

  static constexpr std::string_view event_name = "peer-data-channel";
  static constexpr std::string_view json_name = "PeerDataChannelPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("connection_id", &DataChannelPayload::connection_id),
                      json::field("channel_id", &DataChannelPayload::channel_id),
                      json::field("label", &DataChannelPayload::label),
                      json::field("ordered", &DataChannelPayload::ordered)};
  }
};

// "peer-channel-open" and "peer-channel-close".
struct ChannelPayload {
  std::uint64_t connection_id = 0;
  std::uint32_t channel_id = 0;

  // One shape serves two events, and the record itself does not say which of them happened. The
  // sender therefore has to choose the name, and there is no single event_name as in the other
  // payloads.
  static constexpr std::string_view open_event = "peer-channel-open";
  static constexpr std::string_view close_event = "peer-channel-close";
  static constexpr std::string_view json_name = "PeerChannelPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("connection_id", &ChannelPayload::connection_id),
                      json::field("channel_id", &ChannelPayload::channel_id)};
  }
};

// One message: binary in `data_b64`, text in `text`; the other key is left out.
struct MessagePayload {
  std::uint64_t connection_id = 0;
  std::uint32_t channel_id = 0;
  // WindowEvents::channel_message sets exactly one of the two. Binary data is encoded because a
  // JSON text cannot hold arbitrary bytes: 01 02 03 becomes "AQID".
  std::optional<std::string> data_b64;
  std::optional<std::string> text;

  static constexpr std::string_view event_name = "peer-channel-message";
  static constexpr std::string_view json_name = "PeerChannelMessagePayload";
  // The page can tell binary from text by which key is present. An empty message still has its
  // key, since its optional is set.
  static constexpr auto json_fields() {
    return std::tuple{json::field("connection_id", &MessagePayload::connection_id),
                      json::field("channel_id", &MessagePayload::channel_id),
                      json::omitted_if_none("data_b64", &MessagePayload::data_b64),
                      json::omitted_if_none("text", &MessagePayload::text)};
  }
};

// Tells the page that a channel's queue has drained to the threshold it set. It is sent for a
// piped channel too, after the pipe has been told.
struct BufferedAmountLowPayload {
  std::uint64_t connection_id = 0;
  std::uint32_t channel_id = 0;
  std::uint64_t buffered_amount = 0;

  static constexpr std::string_view event_name = "peer-channel-buffered-amount-low";
  static constexpr std::string_view json_name = "PeerBufferedAmountLowPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("connection_id", &BufferedAmountLowPayload::connection_id),
                      json::field("channel_id", &BufferedAmountLowPayload::channel_id),
                      json::field("buffered_amount", &BufferedAmountLowPayload::buffered_amount)};
  }
};

// The answer of create_offer and create_answer. Making a description does not apply it; that takes
// a separate set_local_description call.
struct DescriptionRecord {
  std::string type;
  std::string sdp;

  static constexpr std::string_view json_name = "PeerDescription";
  static constexpr auto json_fields() {
    return std::tuple{json::field("type", &DescriptionRecord::type),
                      json::field("sdp", &DescriptionRecord::sdp)};
  }
};

// The answer of get_selected_pair once there is a pair; until then the call answers null, not a
// record of empty texts.
struct SelectedPairRecord {
  std::string local_candidate_type;
  std::string remote_candidate_type;
  std::string protocol;

  static constexpr std::string_view json_name = "PeerSelectedPair";
  static constexpr auto json_fields() {
    return std::tuple{
        json::field("local_candidate_type", &SelectedPairRecord::local_candidate_type),
        json::field("remote_candidate_type", &SelectedPairRecord::remote_candidate_type),
        json::field("protocol", &SelectedPairRecord::protocol)};
  }
};

}  // namespace shell::peer_events
