// Linked with the whole of one engine library and nothing of the windows: a symbol the engine
// takes from a windows library stays undefined and fails the build.
int main()
{
    return 0;
}
