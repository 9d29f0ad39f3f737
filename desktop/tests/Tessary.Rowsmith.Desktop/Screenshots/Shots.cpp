#include "Shots.h"

namespace Screenshots {
namespace {

std::map<QString, SceneMaker>& Registry()
{
    // Made on first use, so registrations from any file's initialisers find it.
    static std::map<QString, SceneMaker> shots;
    return shots;
}

} // namespace

bool Register(const QString& name, SceneMaker make)
{
    Registry().emplace(name, std::move(make));
    return true;
}

const std::map<QString, SceneMaker>& All()
{
    return Registry();
}

} // namespace Screenshots
