#include "platform/gtk/transparent_pipeline.h"

#include <gtest/gtest.h>

namespace tarvex::gtk {
namespace {

// Drawing without compositing leaves a trail today (see the trail test), so every machine
// composites; the log names the renderer the choice was made on and what kind it is.
TEST(TransparentPipeline, EveryRendererCompositesAndTheReasonNamesIt) {
    const struct {
        std::optional<std::string> renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 19.1.7, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 19.1.7, DRM 3.57)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {std::nullopt, false},
    };
    for (const auto& [renderer, software] : cases) {
        const std::string name = renderer.value_or("no OpenGL");
        if (renderer) {
            EXPECT_EQ(is_software_renderer(*renderer), software) << name;
        }
        const PipelineChoice choice = choose_transparent_pipeline(renderer);
        EXPECT_EQ(choice.pipeline, TransparentPipeline::kComposited) << name;
        EXPECT_NE(choice.reason.find(name), std::string::npos) << choice.reason;
        EXPECT_EQ(choice.reason.find("draws with the CPU") != std::string::npos, software)
            << choice.reason;
    }
}

TEST(TransparentPipeline, NamesGoBothWays) {
    for (const TransparentPipeline pipeline :
         {TransparentPipeline::kComposited, TransparentPipeline::kDirect}) {
        EXPECT_EQ(pipeline_named(pipeline_name(pipeline)), pipeline);
    }
    EXPECT_EQ(pipeline_named("fast"), std::nullopt);
}

}  // namespace
}  // namespace tarvex::gtk
