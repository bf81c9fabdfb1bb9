// Entry point; the application frame lands with the start-up code.
int main()
{
    return 0;
}
