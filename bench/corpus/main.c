/* Only here so the link has an entry point, as in every object of the README. */
int main(void)
{
    return 0;
}
