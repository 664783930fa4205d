/** A screen that is not built yet: only its title. */
export function PlaceholderScreen({ title }: { title: string }) {
  return (
    <div className="p-6">
      <h1 className="text-2xl font-bold tracking-tight">{title}</h1>
    </div>
  );
}
