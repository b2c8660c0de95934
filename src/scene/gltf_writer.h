// The glTF 2.0 export: a .glb (JSON and binary chunk in one file) or a
// .gltf with its buffer in a .bin beside it.
//
// The JSON is written by us rather than through a JSON library: its shape is
// small and fixed, its numbers need formats of our own (few digits for node
// transforms, the exact float for bounds), and a scene of a million objects
// is streamed out twice (once only counted, so the .glb header and the size
// check come first) without ever holding a document tree.
//
// Meshes are never repeated: the buffer holds each template once, and each
// (template, material) pair is a mesh of one primitive on those accessors.
// Layouts:
//   node per object: nodes "Atoms" and "Bonds", each with one child node per
//     atom or bond, named as the .3DS objects, placed by translation,
//     rotation and scale;
//   instanced: under "Atoms" and "Bonds" one node per mesh, carrying every
//     object of it through EXT_mesh_gpu_instancing (TRANSLATION, ROTATION for
//     bonds, SCALE accessors). Readers without the extension show one object.
// The four spotlights are KHR_lights_punctual spot lights and a perspective
// camera frames the molecule; both extensions are used, never required.
// Binary data is little-endian and every buffer view starts 4-byte aligned.
#pragma once

#include <cstdint>
#include <string>

#include "base/byte_sink.h"
#include "base/export_result.h"
#include "model/elements.h"
#include "scene/scene_graph.h"

namespace zelto {

enum class GltfLayout { NodePerObject, Instanced };
// .glb; .gltf + .bin; a .gltf holding its buffer as a data: URI.
enum class GltfContainer { Binary, Separate, Embedded };

// `bytes` as base64 (RFC 4648, padded), as a data: URI holds them.
std::string Base64Text(std::string_view bytes);

// The largest length a .glb (its header's u32) or a .gltf's buffer can have.
constexpr uint64_t kMaxGltfBytes = 0xFFFFFFFFull;

// The JSON of the scene into `out`. `binaryUri` names the buffer's file (for
// a .gltf); empty for a .glb, whose buffer is its binary chunk.
void WriteGltfJson(ByteSink& out, const SceneGraph& graph, const TypeTable& types,
                   GltfLayout layout, const std::string& binaryUri);
// The buffer the JSON describes; its length is BinaryLength.
void WriteGltfBinary(ByteSink& out, const SceneGraph& graph, GltfLayout layout);
uint64_t GltfBinaryLength(const SceneGraph& graph, GltfLayout layout);

// A whole .glb from the JSON length and the graph.
void WriteGlb(ByteSink& out, const SceneGraph& graph, const TypeTable& types, GltfLayout layout,
              uint64_t jsonLength);
uint64_t GlbLength(uint64_t jsonLength, uint64_t binaryLength);

// The .bin file's name for a .gltf path ("1ubq.gltf" gives "1ubq.bin") and
// the same as a URI (percent-encoded).
std::string BinaryPathFor(const std::string& gltfPath);
std::string UriOfFileName(const std::string& name);

// Whether a scene of these lengths fits its container: a refusal names the
// file and the size it would need.
ExportResult CheckGltfSize(const std::string& path, GltfContainer container, uint64_t jsonLength,
                           uint64_t binaryLength);

// Writes the scene at `path`. The size is checked before a byte is written;
// each file replaces its target only when complete (the .bin first).
ExportResult WriteGltfFile(const std::string& path, const SceneGraph& graph, const TypeTable& types,
                           GltfLayout layout, GltfContainer container);

}  // namespace zelto
