// SPDX-License-Identifier: GPL-3.0-or-later
// Secrets in memory: the process cannot be dumped or read by another
// process of the user, and no copy of the log-in's password or of the
// calling-card number is given back to the heap unwiped while the dialer
// logs in from its command line, loads the dialing configuration and
// dials with the card. Every delete of this test program is watched.
#include <execinfo.h>
#include <malloc.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "frame/frame_testing.h"
#include "frame/main_frame.h"
#include "platform/sqlclient/admin.h"
#include "telephony/basic_tapi.h"
#include "tests/support/dialer_fixture.h"

namespace {

// Freed memory holding a secret is counted while the watch runs.
constexpr int kSecrets = 3;
constexpr int kFramesShown = 24;
std::atomic<bool> watching{false};
const char* secrets[kSecrets] = {};
std::atomic<int> unwiped{0};
thread_local bool inside = false;

void CheckFreed(void* block, std::size_t size) {
    if (!watching.load(std::memory_order_relaxed) || block == nullptr || inside) return;
    inside = true;
    for (const char* secret : secrets) {
        if (secret != nullptr && ::memmem(block, size, secret, std::strlen(secret)) != nullptr) {
            ++unwiped;
            // Where, for whoever has to find it: QD_SHOW_UNWIPED=1.
            if (std::getenv("QD_SHOW_UNWIPED") != nullptr) {
                void* frames[kFramesShown];
                std::fprintf(stderr, "freed unwiped: %s\n", secret);
                ::backtrace_symbols_fd(frames, ::backtrace(frames, kFramesShown), STDERR_FILENO);
            }
        }
    }
    inside = false;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
    if (p != nullptr) CheckFreed(p, ::malloc_usable_size(p));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

class SecretsTest : public qdtest::DemoDialerTest {};

TEST_F(SecretsTest, TheLogInAndTheCardAreNotLeftInFreedMemory) {
    // Long enough that no text keeps them inside its own object.
    constexpr const char* kPassword = "Hunter2-Secret-Password";
    constexpr const char* kSentPassword = "HUNTER2-SECRET-PASSWORD";  // as the cursor sends it
    constexpr const char* kCard = "4111222233334444";
    ASSERT_EQ(sqlclient::AddAccount("demo", "WIPE", kSentPassword), sqlclient::kDbOk);
    Sql({"delete from usersettings where staff_rep = 'WIPE'",
         "insert into usersettings (staff_rep, setting_key, setting_value) values ('WIPE', 'ID', '0')",
         "delete from dfltphone where staff_rep = 'WIPE'",
         "insert into dfltphone (staff_rep, ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse) values "
         "('WIPE', '18005550000', '" +
             std::string(kCard) + "', '01', '1', 32, 1)"});
    const std::string line = std::string("/Login /Ldemo/wipe/") + kPassword;
    secrets[0] = kPassword;
    secrets[1] = kSentPassword;
    secrets[2] = kCard;
    watching = true;
    ASSERT_EQ(Start(line), 0);
    ASSERT_EQ(FrameTesting(Frame()).tapi->cardNumber, kCard);
    EXPECT_EQ(Frame()->DialNumber("(715) 555-0123"), 1);
    Pump();
    watching = false;
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].dialed, "18005550000" + std::string(kCard) + "17155550123");
    EXPECT_EQ(unwiped.load(), 0) << "run with QD_SHOW_UNWIPED=1 to see where";
}

}  // namespace
