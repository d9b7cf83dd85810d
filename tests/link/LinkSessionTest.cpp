/*
 * Checks LinkSession's scoped holds and its upload bookkeeping. A transfer pause or a command
 * builder is an object whose lifetime makes canSend false. Each hold is tested with a body that
 * returns and with one that throws, and sending must come back in both, so the release belongs in
 * the hold's destructor. The upload test shows that beginning an Hd upload zeroes the Hd byte
 * count without refusing sends. Ending one upload kind leaves the other running, and endUploads
 * ends them all.
 */
#include "link/LinkSession.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace hdv;

namespace {

// Declaration order matters, since link is built from form.link and state.
struct Session {
    SharedState state;
    MainForm form = DesignMainForm();
    LinkSession link{form.link, state};
};

} // namespace

TEST(LinkSession, EveryScopedHoldRefusesCommandsUntilItEndsHoweverItEnds) {
    struct Case {
        const char* name;
        std::function<void(LinkSession&, const std::function<void()>&)> hold;
    };
    const Case cases[] = {
        {"transfer",
         [](LinkSession& link, const std::function<void()>& body) {
             const auto pause = link.pauseForTransfer();
             body();
         }},
        {"transfer inside a transfer",
         [](LinkSession& link, const std::function<void()>& body) {
             const auto outer = link.pauseForTransfer();
             { const auto inner = link.pauseForTransfer(); }
             body();
         }},
        {"builder inside a command",
         [](LinkSession& link, const std::function<void()>& body) {
             const auto busy = link.buildCommand();
             body();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool throws : {false, true}) {
            // A fresh session for each run keeps a hold left over from one run from showing in the
            // next.
            Session s;
            bool refused = false;
            try {
                c.hold(s.link, [&] {
                    refused = !s.link.canSend();
                    if (throws)
                        throw std::runtime_error("the transfer failed");
                });
            } catch (const std::runtime_error&) {
            }
            EXPECT_TRUE(refused);
            EXPECT_TRUE(s.link.canSend()) << (throws ? "after a failure" : "after a normal end");
            EXPECT_FALSE(s.link.transferring());
        }
    }
}

TEST(LinkSession, AnUploadRestsThePollButLetsItsOwnRequestOut) {
    Session s;
    // These 40 bytes must not survive the start of the next Hd upload.
    s.link.countHdUploadBytes(40); // left over from an earlier stream
    s.link.beginUpload(LinkSession::Upload::Hd);
    EXPECT_TRUE(s.link.canSend()) << "the request for the stream is built while the upload runs";
    EXPECT_EQ(s.link.hdUploadBytes(), 0);
    s.link.beginUpload(LinkSession::Upload::Standard);
    s.link.endUpload(LinkSession::Upload::Standard);
    EXPECT_TRUE(s.link.uploading(LinkSession::Upload::Hd)) << "ending one kind leaves the other";
    s.link.endUploads();
    EXPECT_FALSE(s.link.uploading());
}
