/*
 * Keeps the list of clients that run once a frame, and clears the links on both sides when a
 * client or the pump goes, so neither is left pointing to the other.
 */
#include "sdk/frame_pump.h"

#include <algorithm>

#include "engine/system_overlay.h"

namespace sb::sdk {

FrameClient::~FrameClient() { Detach(); }

void FrameClient::AttachTo(World& world) {
    Detach();
    FramePump& pump = InternalsOf(world).System<FramePump>();
    pump.clients_.push_back(this);
    pump_ = &pump;
    world_ = &world;
}

void FrameClient::Detach() {
    if (!pump_) return;
    auto& v = pump_->clients_;
    // While the pump walks its list the slot is only cleared, so the walk's indices stay valid.
    if (pump_->walking_)
        std::replace(v.begin(), v.end(), this, static_cast<FrameClient*>(nullptr));
    else
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    pump_ = nullptr;
    world_ = nullptr;
}

FramePump::FramePump(World& world) { SystemOverlay::Of(world); }

FramePump::~FramePump() {
    for (FrameClient* c : clients_)
        if (c) {
            c->pump_ = nullptr;
            c->world_ = nullptr;
        }
}

void FramePump::OnInputPhase(World& world) {
    walking_ = true;
    // Clients are reached by index and the size is read again on each step, because a handler may
    // attach another client and move the vector's storage; that client still runs this frame.
    for (std::size_t i = 0; i < clients_.size(); ++i)
        if (FrameClient* c = clients_[i]) c->OnFrameBoundary(world);
    walking_ = false;
    clients_.erase(std::remove(clients_.begin(), clients_.end(), nullptr), clients_.end());
}

}  // namespace sb::sdk
