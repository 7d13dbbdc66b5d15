// The frame boundary of the simulated SDKs: at the start of each frame (the input phase, before
// the UI dispatches pointer events) every attached client delivers what became due, on the main
// thread. Either side may go first: a client that outlives its world is simply detached, and a
// world that outlives a client no longer calls it.
#pragma once

#include <vector>

#include "engine/world_internals.h"

namespace sb::sdk {

class FramePump;

class FrameClient {
public:
    FrameClient() = default;
    FrameClient(const FrameClient&) = delete;
    FrameClient& operator=(const FrameClient&) = delete;
    virtual ~FrameClient();

    // Joins the frame of `world` (leaving any earlier one).
    void AttachTo(World& world);
    void Detach();
    // The world this client is attached to, none once detached or once that world is gone.
    World* world() const { return pump_ ? world_ : nullptr; }

    // Called once per frame in the input phase.
    virtual void OnFrameBoundary(World& world) = 0;

private:
    friend class FramePump;
    FramePump* pump_ = nullptr;
    World* world_ = nullptr;
};

class FramePump final : public EngineSystem {
public:
    // Makes the overlay the clients draw into now: an engine system made during a phase walk
    // would shift the walk.
    explicit FramePump(World& world);
    ~FramePump() override;
    // Before the UI system (1000), so events due this frame reach handlers before this frame's
    // clicks are dispatched.
    int order() const override { return -100; }
    void OnInputPhase(World& world) override;

private:
    friend class FrameClient;
    std::vector<FrameClient*> clients_;
    bool walking_ = false;
};

}  // namespace sb::sdk
