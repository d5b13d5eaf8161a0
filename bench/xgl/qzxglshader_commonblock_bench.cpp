/*
 * Times one fill of the common uniform block into plain memory, with no graphics buffer involved.
 * The uniform table is set up before the block's size is read from it, and is released after the
 * last fill.
 */
#include "renderer/qzrenderer_state.h"
#include "xgl/shaders/qzxglshader_commonblock.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
class memorybuffer : public qzxglshader_blockbuffer
{
public:
    explicit memorybuffer(size_t size)
        : bytes(size)
    {
    }

    // Map hands out the vector's own bytes, so writes land there directly and nothing remains to
    // be flushed.
    void EndWrite() override {}

    uint8_t* Map() override { return bytes.data(); }

    std::vector<uint8_t> bytes;
};
} // namespace

// One "cu" fill of a state with every cascade in use, into a buffer of the block's size.
static void qzxglshader_FillCommonUniforms(benchmark::State& run)
{
    qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout::Std140);
    qzrenderer_state state("global");
    state.shadowmap_transform_count = 8;
    state.shadowmap_zoffset_count = 8;
    state.camera_position = {10.0, 20.0, 30.0};
    memorybuffer buffer(qzxglshader_GetCommonBlock(1)->layout.total_size);
    for (auto _ : run)
    {
        ::qzxglshader_FillCommonUniforms(state, buffer, 0);
        benchmark::DoNotOptimize(buffer.bytes.data());
        // Forces the compiler to treat the written bytes as read, so the fill's stores are not
        // removed.
        benchmark::ClobberMemory();
    }
    run.SetItemsProcessed(int64_t(run.iterations()));
    run.SetBytesProcessed(int64_t(run.iterations()) * int64_t(buffer.bytes.size()));
    qzxglshader_ReleaseCommonUniformTable();
}

BENCHMARK(qzxglshader_FillCommonUniforms);
