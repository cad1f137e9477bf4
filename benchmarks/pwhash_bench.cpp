// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one log-in's password check: Argon2id verifies at the
// parameters new accounts get (19 MiB, 2 passes, 1 lane) and at the
// library's older interactive setting (64 MiB, 2 passes), medians of 15.
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/sqlclient/admin.h"

namespace {

double MedianVerifyMs(unsigned long long ops, std::size_t mem) {
    char hash[crypto_pwhash_STRBYTES];
    const char password[] = "DEMO";
    if (crypto_pwhash_str_alg(hash, password, sizeof password - 1, ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return -1;
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (crypto_pwhash_str_verify(hash, password, sizeof password - 1) != 0) return -1;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main() {
    if (sodium_init() < 0) return 1;
    std::printf("| Argon2id | verify (median of 15) |\n|---|---|\n");
    std::printf("| 19 MiB, 2 passes, 1 lane (new accounts) | %.1f ms |\n",
                MedianVerifyMs(sqlclient::kPwhashOpsLimit, sqlclient::kPwhashMemLimit));
    std::printf("| 64 MiB, 2 passes, 1 lane (earlier accounts) | %.1f ms |\n",
                MedianVerifyMs(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE));
    return 0;
}
