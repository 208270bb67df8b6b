// The body buffer between libcurl and the page: what goes in comes out in order, in pieces as
// large as the limit allows, each with the end flag 0 after it.
#include "webhost/plugins/http_body.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qb::webhost {
namespace {

std::string bytes_of(std::size_t from, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((from + i) % 251);
    }
    return bytes;
}

// Takes one piece, checks its end flag and returns its bytes.
std::string take_piece(BodyBuffer& buffer) {
    SecureBytes piece = buffer.take();
    EXPECT_FALSE(piece.empty());
    EXPECT_EQ(piece.back(), std::byte{0});
    return {reinterpret_cast<const char*>(piece.data()), piece.size() - 1};
}

struct BufferedCase {
    const char* name;
    std::optional<std::uint64_t> length;  // what the head tells, if anything
    std::vector<std::size_t> appends;     // the sizes that curl hands over
    std::vector<std::size_t> pieces;      // what reads answer once all is buffered
};

TEST(BodyBuffer, a_read_answers_all_that_is_buffered_up_to_the_piece_limit) {
    constexpr std::size_t k_limit = 1000;
    const std::vector<BufferedCase> cases = {
        {"many small appends make one piece", std::nullopt, {10, 20, 30}, {60}},
        {"a large append is split at the limit", std::nullopt, {2500}, {1000, 1000, 500}},
        {"appends across the limit", 2100, {700, 700, 700}, {1000, 1000, 100}},
        {"exactly the limit", 1000, {1000}, {1000}},
        {"a length that the body does not keep to", 10, {600, 600}, {1000, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadAheadBudget budget(100 * k_limit);
        PiecePool pool(0);
        BodyBuffer buffer(k_limit, 4 * k_limit, budget, pool);
        buffer.expect(c.length);
        std::string sent;
        for (const std::size_t size : c.appends) {
            const std::string more = bytes_of(sent.size(), size);
            buffer.append(more.data(), more.size());
            sent += more;
        }
        EXPECT_EQ(buffer.buffered(), sent.size());
        std::string read;
        std::vector<std::size_t> sizes;
        while (buffer.buffered() > 0) {
            const std::string piece = take_piece(buffer);
            sizes.push_back(piece.size());
            read += piece;
        }
        EXPECT_EQ(sizes, c.pieces);
        EXPECT_EQ(read, sent);
    }
}

TEST(BodyBuffer, reads_between_appends_keep_the_order_and_the_bound) {
    ReadAheadBudget budget(1 << 20);
    PiecePool pool(0);
    BodyBuffer buffer(64, 256, budget, pool);
    std::string sent;
    std::string read;
    for (std::size_t round = 0; round < 40; ++round) {
        const std::string more = bytes_of(sent.size(), 1 + (round * 37) % 150);
        buffer.append(more.data(), more.size());
        sent += more;
        if (round % 3 != 0) {
            const std::string piece = take_piece(buffer);
            EXPECT_GT(piece.size(), 0U);
            EXPECT_LE(piece.size(), 64U);
            read += piece;
        }
        EXPECT_EQ(buffer.full(), buffer.buffered() >= 256);
        EXPECT_EQ(budget.used(), buffer.buffered());
    }
    while (buffer.buffered() > 0) {
        read += take_piece(buffer);
    }
    EXPECT_EQ(read, sent);
}

TEST(BodyBuffer, the_budget_counts_what_every_buffer_holds_until_it_is_read_or_goes) {
    std::size_t heard = 0;
    ReadAheadBudget budget(1000, [&heard](std::size_t now) { heard = now; });
    const std::string bytes = bytes_of(0, 600);
    PiecePool pool(0);
    BodyBuffer first(256, 4096, budget, pool);
    {
        BodyBuffer second(256, 4096, budget, pool);
        first.append(bytes.data(), 600);
        EXPECT_FALSE(budget.spent());
        second.append(bytes.data(), 400);
        EXPECT_TRUE(budget.spent());
        EXPECT_EQ(heard, 1000U);
        EXPECT_EQ(take_piece(first).size(), 256U);
        EXPECT_EQ(budget.used(), 744U);
        EXPECT_FALSE(budget.spent());
    }
    EXPECT_EQ(budget.used(), 344U);
    EXPECT_EQ(heard, 344U);
}

TEST(PiecePool, the_storage_of_a_large_piece_is_used_again_once_the_page_has_had_it) {
    constexpr std::size_t k_large = 2 * PiecePool::k_smallest;
    ReadAheadBudget budget(std::size_t{1} << 30);
    PiecePool pool(3 * (k_large + 1));
    const std::string first_bytes = bytes_of(0, k_large);
    const std::byte* storage = nullptr;
    {
        BodyBuffer body(k_large, 4 * k_large, budget, pool);
        body.expect(k_large);
        body.append(first_bytes.data(), first_bytes.size());
        SecureBytes piece = body.take();
        storage = piece.data();
        pool.put(std::move(piece));  // as the answer hands it back
    }
    EXPECT_EQ(pool.held(), k_large + 1);

    // The next large body's piece is built in that storage, holding only its own bytes.
    const std::string next_bytes = bytes_of(7, 1000);
    BodyBuffer next(k_large, 4 * k_large, budget, pool);
    next.expect(k_large);
    next.append(next_bytes.data(), next_bytes.size());
    EXPECT_EQ(pool.held(), 0U);
    SecureBytes piece = next.take();
    EXPECT_EQ(piece.data(), storage);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece.data()), piece.size() - 1),
              next_bytes);

    // Small pieces go back to the heap, and the pool keeps no more than its bound.
    pool.put(SecureBytes(1000));
    EXPECT_EQ(pool.held(), 0U);
    for (int i = 0; i < 5; ++i) {
        SecureBytes large;
        large.reserve(k_large + 1);
        pool.put(std::move(large));
    }
    EXPECT_EQ(pool.held(), 3 * (k_large + 1));
    // What a body still holds when it goes is kept as well, for the next body.
    PiecePool second_pool(4 * k_large);
    {
        BodyBuffer body(k_large, 4 * k_large, budget, second_pool);
        body.expect(k_large);
        body.append(first_bytes.data(), 10);
    }
    EXPECT_EQ(second_pool.held(), k_large + 1);
}

}  // namespace
}  // namespace qb::webhost
