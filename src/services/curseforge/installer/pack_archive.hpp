#pragma once
// Opening a CurseForge modpack archive for one walk over its entries.
#include <expected>
#include <filesystem>
#include <string>

#include "infra/zip_reader.hpp"

namespace services::curseforge::installer {

// "Не удалось открыть архив CurseForge: …" / "Ошибка чтения ZIP CurseForge: …".
std::expected<infra::ZipReader, std::string> open_pack_archive(const std::filesystem::path& path);

}  // namespace services::curseforge::installer
