// The kit's free functions: the box inertia tensor and the default allocator over the C heap.
#include <cstdlib>

#include <tokamak.h>

neM3 neBoxInertiaTensor(f32 width, f32 height, f32 depth, f32 mass)
{
    neM3 tensor;
    tensor.SetZero();
    tensor[0][0] = mass * (height * height + depth * depth) / 12.0f;
    tensor[1][1] = mass * (width * width + depth * depth) / 12.0f;
    tensor[2][2] = mass * (width * width + height * height) / 12.0f;
    return tensor;
}

neM3 neBoxInertiaTensor(const neV3& size, f32 mass)
{
    return neBoxInertiaTensor(size[0], size[1], size[2], mass);
}

neByte* neAllocatorDefault::Alloc(s32 size, s32 alignment)
{
    if (size < 0)
    {
        return nullptr;
    }
    // posix_memalign wants a power of two no smaller than a pointer; free() releases what it gives.
    std::size_t align = sizeof(void*);
    while (align < static_cast<std::size_t>(alignment > 0 ? alignment : 0))
    {
        align *= 2;
    }
    void* memory = nullptr;
    if (posix_memalign(&memory, align, size > 0 ? static_cast<std::size_t>(size) : 1) != 0)
    {
        return nullptr;
    }
    return static_cast<neByte*>(memory);
}

void neAllocatorDefault::Free(neByte* memory)
{
    std::free(memory);
}
