void Placeholder();
